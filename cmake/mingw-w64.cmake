# Cross-building for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers are the ones whose libstdc++ has std::thread and std::mutex.
# QM_WINDOWS_PREFIX names the folder the libraries were cross-built into
# (tools/build-windows.sh passes it); it is searched after the mingw sysroot.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriple}-windres)

# try_compile runs this file again in a fresh project: hand it the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriple} ${QM_WINDOWS_PREFIX})
# Tools run here, on Linux; headers, libraries and packages come from the Windows side only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
