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
        # GCC 12's flow-sensitive checks report false positives inside libstdc++'s own string code
        # once it is optimised (-O2/-O3 with -Wrestrict on std::string appends): still shown,
        # never fatal.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            target_compile_options(tw_common INTERFACE -Wno-error=restrict
                -Wno-error=stringop-overflow -Wno-error=array-bounds
                -Wno-error=maybe-uninitialized)
        endif()
    endif()
endif()
target_compile_definitions(tw_common INTERFACE
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    $<$<PLATFORM_ID:Windows>:UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN>)

# The static library of one namespace folder:
#   tw_add_library(<ns> SOURCES ... [PUBLIC ...] [PRIVATE ...])
# PUBLIC: what the folder's headers include; PRIVATE: what only its sources use, so a layer sees
# only what it names itself.
function(tw_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(tw_${name} STATIC ${ARG_SOURCES})
    target_link_libraries(tw_${name} PUBLIC tw_common ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# The version for C++ and the Windows resource script, from the project's version.
set(TW_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${TIDEWILLOW_BUILD_NUMBER})
string(REPLACE "." "," TW_FILE_VERSION_NUMBERS ${TW_FILE_VERSION})
set(TW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tidewillow_version.h.in ${TW_GENERATED_DIR}/tidewillow_version.h @ONLY)
# The application manifest: linked in through the resource script with mingw-w64; MSVC's linker
# writes a manifest of its own, so there it is listed among the program's sources and merged.
configure_file(${PROJECT_SOURCE_DIR}/src/app/tidewillow.manifest.in ${TW_GENERATED_DIR}/tidewillow.manifest @ONLY)
# windres tracks the headers the resource script includes, not the files it embeds: the
# manifest's hash in the header rebuilds the resources when the manifest changes.
file(SHA256 ${TW_GENERATED_DIR}/tidewillow.manifest TW_MANIFEST_SHA256)
if(MSVC)
    set(TW_RC_EMBEDS_MANIFEST 0)
else()
    set(TW_RC_EMBEDS_MANIFEST 1)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tidewillow_rc.h.in ${TW_GENERATED_DIR}/tidewillow_rc.h @ONLY)
target_include_directories(tw_common INTERFACE ${TW_GENERATED_DIR})
