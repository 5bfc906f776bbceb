# Installs the game like a Linux game: a launcher named quellmarch on the PATH,
# the program itself out of the PATH, its sounds in a data folder, a desktop
# entry, icons and a manual page. Needs GNUInstallDirs (included before this).
#
#   bin/quellmarch                               the launcher
#   libexec/quellmarch/quellmarch                the game
#   share/quellmarch/{sun,incl,wh,ewh}.ogg       the sounds (QM_INSTALL_SOUNDDIR)
#   share/applications/quellmarch.desktop
#   share/metainfo/org.example.quellmarch.metainfo.xml  what software centres list
#   share/icons/hicolor/NxN/apps/quellmarch.png  N = 16, 32, 48, 64, 128, 256
#   share/man/man6/quellmarch.6                  naming the two folders above as installed

# The sounds' folder can be set apart from DATADIR, which also holds the menu
# entry and the icons where desktops look for them: Debian's games layout keeps
# a game's data in share/games/quellmarch but its menu entry in share/applications.
set(QM_INSTALL_SOUNDDIR "" CACHE STRING
  "Folder of the installed sounds, relative to the prefix or absolute (default: DATADIR/quellmarch)")
set(QM_GAME_DIR "${CMAKE_INSTALL_LIBEXECDIR}/quellmarch")
if(QM_INSTALL_SOUNDDIR)
  set(QM_DATA_DIR "${QM_INSTALL_SOUNDDIR}")
else()
  set(QM_DATA_DIR "${CMAKE_INSTALL_DATADIR}/quellmarch")
endif()
set(QM_METAINFO_ID org.example.quellmarch)
set(QM_SOUND_FILES sun.ogg incl.ogg wh.ogg ewh.ogg)
set(QM_ICON_SIZES 16 32 48 64 128 256)

# How the launcher reaches an installed path from its own folder: a relative
# path while both directories are relative to the prefix, which keeps the tree
# movable (cmake --install --prefix may pick another prefix than configured);
# the full path when a directory was set absolute and so cannot move anyway.
function(qm_path_from_bindir result target full_target)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${target}")
    set(${result} "${full_target}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH relative "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${target}")
    set(${result} "${relative}" PARENT_SCOPE)
  endif()
endfunction()

qm_path_from_bindir(QM_GAME_FROM_BIN "${QM_GAME_DIR}/quellmarch"
  "${CMAKE_INSTALL_FULL_LIBEXECDIR}/quellmarch/quellmarch")
if(IS_ABSOLUTE "${QM_DATA_DIR}")
  set(QM_DATA_FULL_DIR "${QM_DATA_DIR}")
else()
  set(QM_DATA_FULL_DIR "${CMAKE_INSTALL_PREFIX}/${QM_DATA_DIR}")
endif()
qm_path_from_bindir(QM_DATA_FROM_BIN "${QM_DATA_DIR}" "${QM_DATA_FULL_DIR}")

# Writes a launcher that finds the game and its sounds at these paths from its own folder.
function(qm_configure_launcher output QM_GAME_FROM_BIN QM_DATA_FROM_BIN)
  configure_file(${CMAKE_SOURCE_DIR}/tools/launcher/quellmarch.in ${output} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
qm_configure_launcher(${CMAKE_BINARY_DIR}/launcher/quellmarch "${QM_GAME_FROM_BIN}" "${QM_DATA_FROM_BIN}")
# The one that tools/play.sh runs: the built game beside it, the sounds of the tree.
file(RELATIVE_PATH QM_TREE_SOUNDS_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/sounds)
qm_configure_launcher(${CMAKE_BINARY_DIR}/quellmarch-launcher quellmarch "${QM_TREE_SOUNDS_FROM_BUILD}")

install(TARGETS quellmarch RUNTIME DESTINATION "${QM_GAME_DIR}")
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/quellmarch DESTINATION "${CMAKE_INSTALL_BINDIR}")

list(TRANSFORM QM_SOUND_FILES PREPEND ${CMAKE_SOURCE_DIR}/sounds/ OUTPUT_VARIABLE QM_SOUND_PATHS)
install(FILES ${QM_SOUND_PATHS} DESTINATION "${QM_DATA_DIR}")

install(FILES ${CMAKE_SOURCE_DIR}/dist/quellmarch.desktop
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES ${CMAKE_SOURCE_DIR}/dist/${QM_METAINFO_ID}.metainfo.xml
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size ${QM_ICON_SIZES})
  install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/${size}x${size}/quellmarch.png
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# The manual page names the game's folders as this install lays them out. It
# is written as the install runs, since only then is the prefix known: the one
# of cmake --install --prefix, or the package's /usr under its DESTDIR.
install(CODE "
  set(QM_MANUAL_SOURCE \"${CMAKE_SOURCE_DIR}/dist/quellmarch.6.in\")
  set(QM_MANUAL_BUILD \"${CMAKE_BINARY_DIR}/manual\")
  set(QM_MANUAL_SOUND_DIR \"${QM_DATA_DIR}\")
  set(QM_MANUAL_GAME \"${QM_GAME_DIR}/quellmarch\")
  set(QM_MANUAL_DESTINATION \"${CMAKE_INSTALL_MANDIR}/man6\")")
install(CODE [=[
  foreach(path QM_MANUAL_SOUND_DIR QM_MANUAL_GAME QM_MANUAL_DESTINATION)
    if(NOT IS_ABSOLUTE "${${path}}")
      set(${path} "${CMAKE_INSTALL_PREFIX}/${${path}}")
    endif()
  endforeach()
  # In roff a bare - is a hyphen, which man may print as another character.
  foreach(path QM_MANUAL_SOUND_DIR QM_MANUAL_GAME)
    string(REPLACE "-" [[\-]] ${path} "${${path}}")
  endforeach()
  # One page per destination: installs into several prefixes may run at once.
  string(MD5 destination "$ENV{DESTDIR}${QM_MANUAL_DESTINATION}")
  configure_file("${QM_MANUAL_SOURCE}" "${QM_MANUAL_BUILD}/${destination}/quellmarch.6" @ONLY)
  file(INSTALL DESTINATION "${QM_MANUAL_DESTINATION}" TYPE FILE
    FILES "${QM_MANUAL_BUILD}/${destination}/quellmarch.6")
]=])
