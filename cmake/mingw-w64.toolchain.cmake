# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads), tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TW_MINGW_TRIPLE}-windres)
# Resource scripts are UTF-8; without the code page windres reads umlauts as Windows-1252.
set(CMAKE_RC_FLAGS_INIT "-c 65001")

set(CMAKE_FIND_ROOT_PATH /usr/${TW_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the Qt-free programs run without libstdc++/libwinpthread DLLs beside them.
# Programs on Qt's DLLs share Qt's runtime DLLs instead (one C++ runtime in the process).
if(NOT TW_MINGW_SHARED_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Debian's 64-bit loader is not on PATH.
find_program(TW_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CACHE)
if(TW_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TW_WINE64})
endif()

# windres writes no dependency file of its own: its preprocessor does, so that a changed
# header, manifest version or icon rebuilds the resources.
set(CMAKE_DEPFILE_FLAGS_RC "--preprocessor-arg=-MD --preprocessor-arg=-MT --preprocessor-arg=<OBJECT> --preprocessor-arg=-MF --preprocessor-arg=<DEP_FILE>")
