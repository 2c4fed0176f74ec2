# Sourced by the Wine scripts: the settings every Wine process of the build runs with.
# The prefix's architecture and the loader of its own programs; no Wine diagnostics
# (WINEDEBUG set by the caller wins); no Mono or Gecko installers; a crash prints one line
# instead of starting the debugger.
#
# A prefix keeps the architecture it was made with (Wine notes it in system.reg); a new one
# gets ZUV_WINEARCH (win32, the default, or win64: "wine-prefix.sh create DIR win64").
# $zuv_wine is the loader of the prefix's native bitness: a 64-bit prefix runs its 64-bit
# programs and tools (regsvr32, cscript of C:\windows\system32) through wine64, which
# Debian keeps off PATH, and its 32-bit ones (C:\windows\syswow64) through wine.
zuv_prefix_arch() {
  [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ] || return 0
  sed -n 's/^#arch=//p' "$WINEPREFIX/system.reg" | head -n 1
}
zuv_arch=$(zuv_prefix_arch)
export WINEARCH=${zuv_arch:-${ZUV_WINEARCH:-win32}}
unset zuv_arch
if [ "$WINEARCH" = win64 ]; then
  zuv_wine=/usr/lib/wine/wine64
else
  zuv_wine=wine
fi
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
