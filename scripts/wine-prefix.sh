#!/usr/bin/env bash
# The throwaway Wine prefix that the Windows tests run in.
#   scripts/wine-prefix.sh create DIR [win32|win64]
#                                       makes the prefix DIR unless it exists (32-bit
#                                       unless told win64), starts an X server of its own
#                                       (Xvfb) for message boxes and windows, and keeps a
#                                       wine server running for it (programs start faster)
#   scripts/wine-prefix.sh stop DIR     ends the prefix's wine server, its programs and
#                                       its X server
set -euo pipefail
action=${1:?create or stop}
export WINEPREFIX=${2:?prefix folder}
if [ "$action" = create ] && [ -n "${3:-}" ]; then
  case $3 in
    win32 | win64) export ZUV_WINEARCH=$3 ;;
    *) echo "wine-prefix.sh: unknown architecture $3" >&2; exit 2 ;;
  esac
fi
. "$(dirname "$0")/wine-env.sh"
log="$WINEPREFIX.log"
xvfb_file=$(zuv_xvfb_file)

# The Xvfb named in $xvfb_file, when it still runs (the process of that number is the
# one started for this prefix): "DISPLAY PID", else nothing.
running_xvfb() {
  local display pid
  [ -s "$xvfb_file" ] || return 0
  read -r display pid <"$xvfb_file" || return 0
  [ -n "$display" ] && [ -n "$pid" ] || return 0
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] || return 0
  { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "ZUV_XVFB_FOR=$WINEPREFIX" && echo "$display $pid"
  return 0
}

# Starts Xvfb on a free display (it picks the number and writes it to fd 3) and records
# it. Its output goes to the log, and it reads nothing, for the same reason as below.
# -noreset: a server that resets when its last client leaves drops any client that
# connects during the reset, and Wine's processes come and go between tests.
start_xvfb() {
  local numbers="$WINEPREFIX.display" pid display=""
  rm -f "$numbers"
  ZUV_XVFB_FOR=$WINEPREFIX Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numbers" </dev/null >>"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    display=$(head -n 1 "$numbers" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numbers"
  if [ -z "$display" ]; then
    kill "$pid" 2>/dev/null || true
    echo "wine-prefix.sh: Xvfb did not start" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  echo "$display $pid" >"$xvfb_file"
}

case $action in
  create)
    mkdir -p "$(dirname "$WINEPREFIX")"
    : >>"$log"
    if [ -z "$(running_xvfb)" ]; then
      # A wine server keeps the display it started with: one left from an earlier
      # session must go before the new X server is used.
      [ -f "$WINEPREFIX/system.reg" ] && { wineserver -k 2>/dev/null || true; wineserver -w; }
      start_xvfb
    fi
    read -r display _ <"$xvfb_file"
    export DISPLAY=":$display"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      rm -rf "$WINEPREFIX"
      "$zuv_wine" wineboot -i >>"$log" 2>&1 </dev/null || { cat "$log" >&2; exit 1; }
      wineserver -w
    fi
    # The server, and the system processes (services.exe, winedevice.exe, and the
    # desktop's explorer.exe) that the first program of a session starts, stay until
    # "stop". They are started here with their output in the log: started by a test
    # program, they would inherit its output pipe and hold it open, and the test's
    # runner would wait for it to close.
    wineserver -p >>"$log" 2>&1 </dev/null || true  # one that runs already answers 2
    # Without a window manager, Wine's X11 driver lets every message box and dialog
    # return about two seconds late unless it leaves the windows unmanaged.
    if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
      "$zuv_wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1 </dev/null ||
        { cat "$log" >&2; exit 1; }
    fi
    "$zuv_wine" wineboot >>"$log" 2>&1 </dev/null || { cat "$log" >&2; exit 1; }
    ;;
  stop)
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null || true
      wineserver -w
    fi
    xvfb=$(running_xvfb)
    if [ -n "$xvfb" ]; then
      read -r _ pid <<<"$xvfb"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do [ -n "$(running_xvfb)" ] || break; sleep 0.1; done
    fi
    rm -f "$xvfb_file"
    ;;
  *)
    echo "wine-prefix.sh: unknown action $action" >&2
    exit 2
    ;;
esac
