# emscripten links its C and C++ libraries and its JavaScript runtime into the
# browser game.
qm_runtime_notice(emscripten-runtime emscripten "emscripten runtime")
