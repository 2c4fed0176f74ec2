#!/usr/bin/env bash
# The throwaway Wine prefix that the Windows tests run in.
#   scripts/wine-prefix.sh create DIR   makes the prefix DIR unless it exists, and keeps a
#                                       wine server running for it (programs start faster)
#   scripts/wine-prefix.sh stop DIR     ends the prefix's wine server and its programs
set -euo pipefail
action=${1:?create or stop}
export WINEPREFIX=${2:?prefix folder}
. "$(dirname "$0")/wine-env.sh"

case $action in
  create)
    mkdir -p "$(dirname "$WINEPREFIX")"
    log="$WINEPREFIX.log"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      rm -rf "$WINEPREFIX"
      wineboot -i >"$log" 2>&1 </dev/null || { cat "$log" >&2; exit 1; }
      wineserver -w
    fi
    # The server, and the system processes (services.exe, winedevice.exe) that the first
    # program of a session starts, stay until "stop". They are started here with their
    # output in the log: started by a test program, they would inherit its output pipe
    # and hold it open, and the test's runner would wait for it to close.
    wineserver -p >>"$log" 2>&1 </dev/null
    wineboot >>"$log" 2>&1 </dev/null || { cat "$log" >&2; exit 1; }
    ;;
  stop)
    [ -d "$WINEPREFIX" ] || exit 0
    wineserver -k 2>/dev/null || true
    wineserver -w
    ;;
  *)
    echo "wine-prefix.sh: unknown action $action" >&2
    exit 2
    ;;
esac
