# The libraries of the browser build (emcmake, tools/build-web.sh): OpenAL,
# WebGL and the page's events are emscripten's own; speexdsp is the one built
# for WebAssembly, in QM_WEB_PREFIX; stb_vorbis is Debian's header, copied
# there too and compiled into the game. Sets the same QM_*_LIBRARIES lists as
# the other systems, so that the targets are written once.

set(QM_WEB_PREFIX "" CACHE PATH "Folder speexdsp and the stb_vorbis header were installed into for WebAssembly")
if(NOT QM_WEB_PREFIX)
  message(FATAL_ERROR "QM_WEB_PREFIX is not set: build for the browser with tools/build-web.sh")
endif()

# Every object shares the one memory of the page's workers, and the game ends
# its thread by an exception (ProgramEnd), which emscripten leaves out unless asked.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)

find_library(QM_WEB_SPEEXDSP speexdsp REQUIRED NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH PATHS ${QM_WEB_PREFIX}/lib)
add_library(qm_speexdsp STATIC IMPORTED)
set_target_properties(qm_speexdsp PROPERTIES IMPORTED_LOCATION ${QM_WEB_SPEEXDSP}
  INTERFACE_INCLUDE_DIRECTORIES ${QM_WEB_PREFIX}/include)

set(QM_WINDOW_LIBRARIES GL)
set(QM_SOUND_LIBRARIES openal)
set(QM_DECODE_LIBRARIES qm_speexdsp)
set(QM_STB_FROM_HEADER ON CACHE BOOL "" FORCE)
set(QM_STB_INCLUDE_DIR ${QM_WEB_PREFIX}/include)

# C++20 pieces emscripten 3.1.6's C++ library lacks (std::bit_cast, make_unique_for_overwrite).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/present/devices/web/libcxx_compat_web.h>")
