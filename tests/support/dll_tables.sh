# Sourced by the checks of Windows images' export and import tables.
#   dll_exports OBJDUMP IMAGE          the exported names, one a line, sorted
#   dll_imports OBJDUMP IMAGE          the imported DLLs, sorted
#   check_system_imports IMPORTS ALLOWED
#                                      complains (and answers 1) for each import not in ALLOWED

dll_exports() {
  # The name table lists one "[ n] name" line per exported name.
  "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort
}

dll_imports() {
  "$1" -p "$2" | sed -n 's/^\s*DLL Name: //p' | sort -u
}

check_system_imports() {
  local imports=$1 allowed=$2 name status=0
  for name in $imports; do
    if ! grep -qiw -- "$name" <<<"$allowed"; then
      echo "imports a DLL that is not the system's: $name" >&2
      status=1
    fi
  done
  return $status
}
