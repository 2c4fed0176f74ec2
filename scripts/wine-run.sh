#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly: the build's test emulator. A 64-bit
# prefix runs it through wine64 (wine-env.sh).
#   WINEPREFIX=DIR scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# DIR must be a prefix made by scripts/wine-prefix.sh: Wine would make a missing one on
# the fly, and test programs started side by side would all make it at once. The program
# shows its windows and message boxes on the prefix's own X server (wine-env.sh sets
# DISPLAY).
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-run.sh: WINEPREFIX must name a prepared prefix (scripts/wine-prefix.sh create DIR)" >&2
  exit 125
fi
. "$(dirname "$0")/wine-env.sh"
exec "$zuv_wine" "$@"
