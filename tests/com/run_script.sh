#!/usr/bin/env bash
# Runs a VBScript or JScript test under Wine's cscript of the prefix's bitness. cscript
# exits 0 even when the script stops on an error, so a test passes only when the script
# both quits with 0 and prints its success line.
#   run_script.sh [--temp DIR] SCRIPT [ARGUMENTS...]
#   --temp DIR: the script runs with TMP and TEMP set to the Windows path DIR.
set -euo pipefail
temp=""
if [ "${1:-}" = "--temp" ]; then
  temp=$2
  shift 2
fi
script=$(realpath "${1:?script}")
shift
. "$(dirname "$0")/../../scripts/wine-env.sh"

script_windows=$(winepath -w "$script" 2>/dev/null)
success_line="$(basename "$script"): all checks passed"
set +e
if [ -n "$temp" ]; then
  # Wine sets TMP and TEMP from the registry when a process starts; cmd passes its own on.
  output=$("$zuv_wine" cmd /c "set TMP=$temp&& set TEMP=$temp&& cscript //nologo $script_windows $*" </dev/null 2>&1)
else
  output=$("$zuv_wine" cscript //nologo "$script_windows" "$@" </dev/null 2>&1)
fi
status=$?
set -e
output=$(tr -d '\r' <<<"$output")
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "FAIL: the script quit with $status" >&2
  exit 1
fi
if ! grep -qxF "$success_line" <<<"$output"; then
  echo "FAIL: no line \"$success_line\" (the script stopped early)" >&2
  exit 1
fi
