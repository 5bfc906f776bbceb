# The libraries of the Windows build, as the superbuild (cmake/superbuild) left
# them in QM_WINDOWS_PREFIX: FreeGLUT, GLEW and speexdsp static, OpenAL Soft
# through its import library (OpenAL32.dll goes beside the game), stb_vorbis
# as Debian's header, compiled into the game. Sets the same QM_*_LIBRARIES
# lists as the Linux side, so that the targets are written once.

set(QM_WINDOWS_PREFIX "" CACHE PATH "Folder the Windows libraries were cross-built into")
if(NOT QM_WINDOWS_PREFIX)
  message(FATAL_ERROR "QM_WINDOWS_PREFIX is not set: build for Windows with tools/build-windows.sh")
endif()

function(qm_windows_library target library include_dir)
  find_library(${target}_LIBRARY NAMES ${library} REQUIRED NO_CMAKE_SYSTEM_PATH
    PATHS ${QM_WINDOWS_PREFIX}/lib)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QM_WINDOWS_PREFIX}/${include_dir})
endfunction()

qm_windows_library(qm_freeglut freeglut_static include)
set_property(TARGET qm_freeglut APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
set_property(TARGET qm_freeglut APPEND PROPERTY INTERFACE_LINK_LIBRARIES opengl32 gdi32 winmm)

qm_windows_library(qm_glew libglew32.a include)  # not the DLL's import library beside it
set_property(TARGET qm_glew APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS GLEW_STATIC)
set_property(TARGET qm_glew APPEND PROPERTY INTERFACE_LINK_LIBRARIES opengl32)

qm_windows_library(qm_openal OpenAL32 include)  # the import library of OpenAL32.dll
qm_windows_library(qm_speexdsp speexdsp include)

find_file(QM_OPENAL_DLL OpenAL32.dll REQUIRED NO_CMAKE_SYSTEM_PATH PATHS ${QM_WINDOWS_PREFIX}/bin)

set(QM_HOST_LIBRARIES winmm)  # timeBeginPeriod
set(QM_WINDOW_LIBRARIES qm_freeglut qm_glew)
set(QM_SOUND_LIBRARIES qm_openal)
set(QM_DECODE_LIBRARIES qm_speexdsp)
# Debian's stb_vorbis header, copied into the prefix, is the only stb the Windows build has.
set(QM_STB_FROM_HEADER ON CACHE BOOL "" FORCE)
set(QM_STB_INCLUDE_DIR ${QM_WINDOWS_PREFIX}/include)

# Every program takes the C++ and thread runtime in: nothing but OpenAL32.dll
# has to travel with the game, and the test programs run from any folder.
add_link_options(-static)
