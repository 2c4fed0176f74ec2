#!/usr/bin/env bash
# Checks a Windows image's export and import tables:
#   check_exact_exports.sh OBJDUMP IMAGE "EXPORTS" "SYSTEM DLLS"
# The image must export exactly the names EXPORTS, undecorated, and import from the
# SYSTEM DLLS only (the C and C++ runtimes are linked in).
set -euo pipefail
. "$(dirname "$0")/dll_tables.sh"
objdump=$1 image=$2 expected_exports=$(xargs -n1 <<<"$3" | sort | xargs) system_dlls=$4

exports=$(dll_exports "$objdump" "$image" | xargs)
imports=$(dll_imports "$objdump" "$image" | xargs)
status=0
if [ "$exports" != "$expected_exports" ]; then
  echo "exports: '$exports', expected '$expected_exports'" >&2
  status=1
fi
check_system_imports "$imports" "$system_dlls" || status=1
echo "exports: $exports"
echo "imports: $imports"
exit $status
