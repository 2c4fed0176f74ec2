#!/usr/bin/env bash
# Checks the engine DLL's export and import tables:
#   check_engine_dll.sh OBJDUMP zuvengine.dll
# It must export exactly interface1, complevel and setfim, undecorated, and import from
# system DLLs only (the C and C++ runtimes are linked in).
set -euo pipefail
objdump=$1 dll=$2
expected_exports="complevel interface1 setfim"
system_dlls="KERNEL32.dll msvcrt.dll USER32.dll"

headers=$("$objdump" -p "$dll")
# The name table lists one "[ n] name" line per exported name.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | xargs)
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -u | xargs)

status=0
if [ "$exports" != "$expected_exports" ]; then
  echo "exports: '$exports', expected '$expected_exports'" >&2
  status=1
fi
for name in $imports; do
  if ! grep -qiw -- "$name" <<<"$system_dlls"; then
    echo "imports a DLL that is not the system's: $name" >&2
    status=1
  fi
done
echo "exports: $exports"
echo "imports: $imports"
exit $status
