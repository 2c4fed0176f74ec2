#!/usr/bin/env bash
# Checks the control DLL's export and import tables:
#   check_control_dll.sh OBJDUMP zuvstringcompress.dll zuv.h
# It must export every function of the C interface (zuv.h) and, besides those, only the
# control's C++ names (namespace zuv); and import from system DLLs only (the C and C++
# runtimes and zlib are linked in).
set -euo pipefail
objdump=$1 dll=$2 header=$3
system_dlls="KERNEL32.dll msvcrt.dll USER32.dll SHELL32.dll GDI32.dll ADVAPI32.dll ole32.dll OLEAUT32.dll"

. "$(dirname "$0")/../support/dll_tables.sh"
exports=$(dll_exports "$objdump" "$dll")
imports=$(dll_imports "$objdump" "$dll" | xargs)
c_functions=$(sed -n 's/^ZUV_C_API .*\b\(zuv_[a-z_]*\)(.*/\1/p' "$header" | sort)

status=0
if [ -z "$c_functions" ]; then
  echo "no functions found in $header" >&2
  status=1
fi
for name in $c_functions; do
  if ! grep -qx -- "$name" <<<"$exports"; then
    echo "the C function $name is not exported" >&2
    status=1
  fi
done
# Mangled names of namespace zuv: functions (_ZN3zuv, _ZNK3zuv), type information and
# virtual tables (_ZTIN3zuv, _ZTSN3zuv, _ZTVN3zuv).
others=$(grep -vx -e 'zuv_[a-z_]*' -e '_ZN3zuv.*' -e '_ZNK3zuv.*' -e '_ZT[ISV]N3zuv.*' <<<"$exports" || true)
if [ -n "$others" ]; then
  echo "exports names that are not the control's:" $others >&2
  status=1
fi
check_system_imports "$imports" "$system_dlls" || status=1
echo "exports: $(wc -l <<<"$exports") names, C functions: $(xargs <<<"$c_functions")"
echo "imports: $imports"
exit $status
