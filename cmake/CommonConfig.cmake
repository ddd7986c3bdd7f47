# One interface target carries the language standard, warnings and defines for every target.
add_library(tw_common INTERFACE)
target_compile_features(tw_common INTERFACE cxx_std_20)
target_include_directories(tw_common INTERFACE ${PROJECT_SOURCE_DIR}/src)

option(TIDEWILLOW_WERROR "Treat warnings as errors" OFF)
if(MSVC)
    target_compile_options(tw_common INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
    if(TIDEWILLOW_WERROR)
        target_compile_options(tw_common INTERFACE /WX)
    endif()
else()
    target_compile_options(tw_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local)
    if(TIDEWILLOW_WERROR)
        target_compile_options(tw_common INTERFACE -Werror)
    endif()
endif()
target_compile_definitions(tw_common INTERFACE
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    $<$<PLATFORM_ID:Windows>:UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN>)

# A static library for one namespace folder: tw_add_library(<ns> SOURCES ... LIBS ...)
function(tw_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(tw_${name} STATIC ${ARG_SOURCES})
    target_link_libraries(tw_${name} PUBLIC tw_common ${ARG_LIBS})
endfunction()
