# Sourced by the Wine scripts: the settings every Wine process of the build runs with.
# A 32-bit prefix; no Wine diagnostics (WINEDEBUG set by the caller wins); no Mono or
# Gecko installers; a crash prints one line instead of starting the debugger.
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
# Wine takes the ANSI code page from the Unix locale: C.UTF-8 gives Windows-1252, which
# the tests need, whatever the caller's language. ZUV_WINE_LOCALE chooses another one
# (ja_JP.UTF-8: code page 932); Wine needs no installed locale for it, and the shell's
# warning that it has none is not shown.
export LC_ALL=${ZUV_WINE_LOCALE:-C.UTF-8} 2>/dev/null
# The prefix's own X server (started by "wine-prefix.sh create"), so that message boxes
# and windows can be shown and closed by the tests; "DISPLAY PID" in $WINEPREFIX.xvfb.
zuv_xvfb_file() { echo "$WINEPREFIX.xvfb"; }
if [ -n "${WINEPREFIX:-}" ] && [ -s "$(zuv_xvfb_file)" ]; then
  read -r zuv_display _ <"$(zuv_xvfb_file)"
  export DISPLAY=":$zuv_display"
  unset zuv_display
fi
