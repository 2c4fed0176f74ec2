# Sourced by the Wine scripts: the settings every Wine process of the build runs with.
# A 32-bit prefix; no Wine diagnostics (WINEDEBUG set by the caller wins); no Mono or
# Gecko installers; a crash prints one line instead of starting the debugger.
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
