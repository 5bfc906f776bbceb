# The browser's program and what players get: quellmarch.js with its
# WebAssembly and its worker script, the page, its service worker, the sounds
# and every licence, staged in build/web/stage and packed, all at the zip's
# root, into build/dist/quellmarch-VERSION-web.zip (target web_package). The
# libraries' licences, emscripten's runtime's among them, come from the
# superbuild's prefix (QM_WEB_PREFIX/licenses).

include(${CMAKE_SOURCE_DIR}/cmake/launcher-messages.cmake)

# The start-up thread (which runs the game) and the background thread are
# workers made before main returns; one more is kept ready. Memory grows as
# the sounds need it: the largest the desktop accepts (a 64 MiB file, 600 s
# of stereo, about 106 MB decoded per copy) fits in the 2 GiB the page may grow to.
# The benchmark's copy of the game (cmake/web-bench.cmake) links the same way.
set(QM_WEB_GAME_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=32MB
  -sMAXIMUM_MEMORY=2GB
  -sENVIRONMENT=web,worker
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=FS)
target_link_options(quellmarch PRIVATE -sPTHREAD_POOL_SIZE=3 ${QM_WEB_GAME_LINK_OPTIONS})

set(QM_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(QM_WEB_STAGE ${QM_WEB_DIR}/stage)
set(QM_WEB_ZIP ${CMAKE_BINARY_DIR}/dist/quellmarch-${PROJECT_VERSION}-web.zip)

# JavaScript string literals of the launcher's explanations.
foreach(status 111 222)
  qm_launcher_message(${status} line)
  string(REPLACE "\\" "\\\\" line "${line}")
  string(REPLACE "'" "\\'" line "${line}")
  set(QM_LAUNCHER_MESSAGE_${status} "${line}")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/dist/web/page.js.in ${QM_WEB_DIR}/page.js @ONLY)

set(QM_WEB_SOUNDS sun.ogg incl.ogg wh.ogg ewh.ogg)
list(TRANSFORM QM_WEB_SOUNDS PREPEND ${CMAKE_SOURCE_DIR}/sounds/)
set(QM_WEB_PAGE_FILES ${CMAKE_SOURCE_DIR}/dist/web/index.html ${CMAKE_SOURCE_DIR}/dist/web/sw.js ${QM_WEB_DIR}/page.js)
set(QM_WEB_ICON ${CMAKE_SOURCE_DIR}/dist/icons/32x32/quellmarch.png)

add_custom_command(OUTPUT ${QM_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QM_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_WEB_STAGE}/sounds ${QM_WEB_STAGE}/licenses/quellmarch
    ${CMAKE_BINARY_DIR}/dist
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quellmarch> $<TARGET_FILE_DIR:quellmarch>/quellmarch.wasm
    $<TARGET_FILE_DIR:quellmarch>/quellmarch.worker.js ${QM_WEB_PAGE_FILES} ${QM_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${QM_WEB_SOUNDS} ${QM_WEB_STAGE}/sounds
  COMMAND ${CMAKE_COMMAND} -E copy ${QM_WEB_ICON} ${QM_WEB_STAGE}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QM_WEB_PREFIX}/licenses ${QM_WEB_STAGE}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/debian/copyright ${QM_WEB_STAGE}/licenses/quellmarch
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QM_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${QM_WEB_STAGE} ${CMAKE_COMMAND} -E tar cf ${QM_WEB_ZIP} --format=zip .
  DEPENDS quellmarch ${QM_WEB_SOUNDS} ${QM_WEB_PAGE_FILES} ${QM_WEB_ICON} ${CMAKE_SOURCE_DIR}/debian/copyright
  COMMENT "Packing quellmarch-${PROJECT_VERSION}-web.zip")
add_custom_target(web_package ALL DEPENDS ${QM_WEB_ZIP})
