#!/bin/sh
# Runs a Windows program under wine64 quietly: wine.sh PROGRAM.exe ARGS...
# WINEPREFIX, when set, chooses the wine folder (tools/win/test.sh gives each build its own).
WINEDEBUG=${WINEDEBUG:--all} exec /usr/lib/wine/wine64 "$@"
