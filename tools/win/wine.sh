#!/bin/sh
# Runs a Windows program under wine64 quietly: wine.sh PROGRAM.exe ARGS...
# WINEPREFIX, when set, chooses the wine folder (tools/win/test.sh gives each build its own).
#   wine.sh --server-start   keeps one wine server and wine's own services up for the many
#                            short runs that follow: a program starting while the last one's
#                            server shuts down fails, and services started by a test would
#                            hold its output open
#   wine.sh --server-stop    ends them
case ${1:-} in
  --server-start)
    /usr/lib/wine/wineserver64 -w
    /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
    WINEDEBUG=-all exec /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1 ;;
  --server-stop) exec /usr/lib/wine/wineserver64 -k ;;
esac
# FC_LANG: wine's fontconfig would otherwise warn on stderr about a locale it cannot read.
WINEDEBUG=${WINEDEBUG:--all} FC_LANG=${FC_LANG:-en} exec /usr/lib/wine/wine64 "$@"
