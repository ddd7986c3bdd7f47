# What the Windows programs load at run time, copied beside them (the layout Windows users get):
# the Qt DLLs, the plugins Qt looks for next to the program, and the mingw-w64 runtime DLLs
# that the Qt DLLs and the programs share.
set(TW_RUNTIME_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

set(TW_RUNTIME_COPIES)
function(tw_runtime_copy file subdir)
    set(dest ${TW_RUNTIME_DIR}/${subdir})
    list(APPEND TW_RUNTIME_COPIES
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${dest})
    set(TW_RUNTIME_COPIES ${TW_RUNTIME_COPIES} PARENT_SCOPE)
endfunction()

foreach(module Core Gui Widgets Network Test)
    tw_runtime_copy($<TARGET_FILE:Qt6::${module}> .)
endforeach()
# windows: the real window; offscreen: the widget tests; Vista style: the native look;
# Schannel: TLS through Windows' own certificate store.
tw_runtime_copy($<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> platforms)
tw_runtime_copy($<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> platforms)
tw_runtime_copy($<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> styles)
tw_runtime_copy($<TARGET_FILE:Qt6::QSchannelBackendPlugin> tls)

foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "mingw-w64 runtime ${dll} not found")
    endif()
    tw_runtime_copy(${path} .)
endforeach()

add_custom_target(windows_runtime ALL ${TW_RUNTIME_COPIES}
    COMMENT "Qt and runtime DLLs beside the programs" VERBATIM)
