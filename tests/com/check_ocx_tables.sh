#!/usr/bin/env bash
# Checks the control server's export and import tables:
#   check_ocx_tables.sh OBJDUMP ZUVStringCompress.ocx
# It must export exactly the four in-process server entry points, undecorated, and import
# from system DLLs only (the C and C++ runtimes are linked in).
set -euo pipefail
objdump=$1 ocx=$2
expected_exports="DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer"
system_dlls="ADVAPI32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll SHELL32.dll USER32.dll"

headers=$("$objdump" -p "$ocx")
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
