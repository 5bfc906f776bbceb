# One recipe per library, qm_add_NAME for NAME in QM_ALL_LIBRARIES (with
# characters other than letters, digits and '_' as '_').

# Static, as the game links it.
function(qm_add_freeglut)
  qm_pinned_project(freeglut
    CMAKE_CACHE_ARGS ${QM_CMAKE_CACHE_ARGS}
    CMAKE_ARGS -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON)
  qm_install_licences(freeglut COPYING)
endfunction()

# Its CMake build lives in build/cmake; it installs the static library beside the DLL.
function(qm_add_glew)
  qm_pinned_project(glew
    SOURCE_SUBDIR build/cmake
    CMAKE_CACHE_ARGS ${QM_CMAKE_CACHE_ARGS}
    CMAKE_ARGS -DBUILD_UTILS=OFF)
  qm_install_licences(glew LICENSE.txt)
endfunction()

# Static, built by a recipe of ours (speexdsp/CMakeLists.txt) from the tarball's sources.
function(qm_add_speexdsp)
  qm_pinned_project(speexdsp
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/speexdsp -B <BINARY_DIR>
      -G ${CMAKE_GENERATOR} -DSPEEXDSP_SOURCE=<SOURCE_DIR> ${QM_CMAKE_CACHE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>)
  qm_install_licences(speexdsp COPYING)
endfunction()

# A DLL, since it is LGPL and players may replace it. It carries its own C++
# and thread runtime, so that it needs nothing beside it. Its bundled fmt has
# its version in its folder's name.
function(qm_add_openal_soft)
  qm_pinned_project(openal-soft
    CMAKE_CACHE_ARGS ${QM_CMAKE_CACHE_ARGS}
    CMAKE_ARGS -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF
      -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF
      -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON)
  qm_install_licences(openal-soft COPYING BSD-3Clause LICENSE-pffft fmt-*/LICENSE*=LICENSE-fmt)
endfunction()

# For the unit tests only, which players never get: no licence goes into the
# packages. Built from Debian's googletest source, on Windows threads and
# locks, the port it is written and tested for there.
function(qm_add_googletest)
  qm_installed_project(googletest /usr/src/googletest
    CMAKE_CACHE_ARGS ${QM_CMAKE_CACHE_ARGS}
    CMAKE_ARGS -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON)
endfunction()

# Debian's header, which the game compiles in.
function(qm_add_stb_vorbis)
  qm_installed_project(stb_vorbis /usr/include/stb
    CONFIGURE_COMMAND ""
    BUILD_COMMAND ""
    INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory <INSTALL_DIR>/include/stb
      COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/stb_vorbis.h <INSTALL_DIR>/include/stb/)
  qm_install_licences(stb_vorbis /usr/share/doc/libstb-dev/copyright)
endfunction()
