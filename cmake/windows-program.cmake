# The Windows program and what players get. quellmarch.exe is a GUI-subsystem
# program (no console window opens with it) carrying its icon, a version
# resource and a manifest; the target windows_packages stages it with
# OpenAL32.dll, the sounds, the players' README and every licence, and packs
# the stage into the zip and the NSIS installer in build-windows/dist:
#
#   quellmarch-VERSION-windows-x64.zip        one folder, quellmarch-VERSION/
#   quellmarch-VERSION-windows-x64-setup.exe  installs the same files per user

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QM_MAKENSIS makensis REQUIRED)

set(QM_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(QM_ICON_SIZES 16 32 48 64 128 256)
list(TRANSFORM QM_ICON_SIZES REPLACE "(.+)" "${CMAKE_SOURCE_DIR}/dist/icons/\\1x\\1/quellmarch.png" OUTPUT_VARIABLE QM_ICON_PNGS)

set(QM_ICO_FILE ${QM_WINDOWS_DIR}/quellmarch.ico)
add_custom_command(OUTPUT ${QM_ICO_FILE}
  COMMAND Python3::Interpreter -B ${CMAKE_SOURCE_DIR}/tools/windows/make_ico.py ${QM_ICO_FILE} ${QM_ICON_PNGS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows/make_ico.py ${QM_ICON_PNGS}
  COMMENT "Packing the icons into quellmarch.ico")

set(QM_MANIFEST_FILE ${QM_WINDOWS_DIR}/quellmarch.manifest)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quellmarch.manifest.in ${QM_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quellmarch.rc.in ${QM_WINDOWS_DIR}/quellmarch.rc @ONLY)
set_source_files_properties(${QM_WINDOWS_DIR}/quellmarch.rc PROPERTIES OBJECT_DEPENDS "${QM_ICO_FILE};${QM_MANIFEST_FILE}")

target_sources(quellmarch PRIVATE ${QM_WINDOWS_DIR}/quellmarch.rc)
set_target_properties(quellmarch PROPERTIES WIN32_EXECUTABLE ON)

# --- The packages ---

set(QM_PACKAGE_NAME quellmarch-${PROJECT_VERSION}-windows-x64)
set(QM_STAGE_ROOT ${QM_WINDOWS_DIR}/stage)
set(QM_STAGE ${QM_STAGE_ROOT}/quellmarch-${PROJECT_VERSION})
set(QM_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(QM_ZIP ${QM_DIST_DIR}/${QM_PACKAGE_NAME}.zip)
set(QM_SETUP ${QM_DIST_DIR}/${QM_PACKAGE_NAME}-setup.exe)
set(QM_SOUND_PATHS sun.ogg incl.ogg wh.ogg ewh.ogg)
list(TRANSFORM QM_SOUND_PATHS PREPEND ${CMAKE_SOURCE_DIR}/sounds/)

# Notepad before Windows 10 shows a README with bare line feeds as one line.
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/README.txt ${QM_WINDOWS_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${QM_ZIP} ${QM_SETUP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QM_STAGE_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_STAGE}/licenses/quellmarch ${QM_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quellmarch> ${QM_OPENAL_DLL} ${QM_SOUND_PATHS}
    ${QM_WINDOWS_DIR}/README.txt ${QM_STAGE}
  # Players get no debugging symbols: they would triple the download.
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${QM_STAGE}/quellmarch.exe ${QM_STAGE}/OpenAL32.dll
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QM_WINDOWS_PREFIX}/licenses ${QM_STAGE}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/debian/copyright ${QM_STAGE}/licenses/quellmarch
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QM_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${QM_STAGE_ROOT}
    ${CMAKE_COMMAND} -E tar cf ${QM_ZIP} --format=zip quellmarch-${PROJECT_VERSION}
  COMMAND ${QM_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${QM_STAGE} -DICON=${QM_ICO_FILE}
    -DOUTFILE=${QM_SETUP} ${CMAKE_SOURCE_DIR}/dist/windows/quellmarch.nsi
  DEPENDS quellmarch ${QM_OPENAL_DLL} ${QM_SOUND_PATHS} ${QM_WINDOWS_DIR}/README.txt ${QM_ICO_FILE}
    ${CMAKE_SOURCE_DIR}/dist/windows/quellmarch.nsi ${CMAKE_SOURCE_DIR}/debian/copyright
  COMMENT "Packing ${QM_PACKAGE_NAME}.zip and ${QM_PACKAGE_NAME}-setup.exe")
add_custom_target(windows_packages ALL DEPENDS ${QM_ZIP} ${QM_SETUP})
