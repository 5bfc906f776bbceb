# mingw-w64 links its C runtime and GCC's runtime into the game and into
# OpenAL32.dll.
qm_runtime_notice(mingw-w64-runtime mingw-w64-x86-64-dev "mingw-w64 runtime")
qm_runtime_notice(gcc-runtime gcc-mingw-w64-base "GCC runtime")
