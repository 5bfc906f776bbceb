"""The harness of Quellmarch's end-to-end and Wine tests.

The scripts in tests/e2e and tests/windows each name their cases in a table
and run them through cases.main(); CTest finds this package through the
PYTHONPATH that tests/e2e/cases.cmake sets on every test it registers.

  cases     a case's failure, its fresh runs, the command line of a script
  daemons   every server a test starts: one Daemon, one clean environment
  page      the page a window must show, read back from the window
  game      the game behind one of its launchers, its states and its ends
  sound     sound servers, recordings of their sink, and the analysis of cues
  desktops  each desktop the game runs on, and the cases every desktop runs
  wine      Wine prefixes and sessions, and the Windows game on a desktop
  install   installing the build and the launcher that starts it
"""
