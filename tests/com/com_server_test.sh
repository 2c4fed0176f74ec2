#!/usr/bin/env bash
# Registration of the control's server, read back from the registry.
#   com_server_test.sh register OCX     regsvr32 /s writes every key and value
#   com_server_test.sh unregister OCX   regsvr32 /u /s leaves none of them behind
set -euo pipefail
action=${1:?register or unregister}
ocx=$(realpath "${2:?the control file (.ocx)}")
. "$(dirname "$0")/../../scripts/wine-env.sh"

clsid='{9A6DF684-BC02-4C4E-88B2-76CE62B6A5E9}'
libid='{9C76C20C-1FEE-4E29-A3DC-5C919F711922}'
iid='{32F210F7-21EA-4008-A307-A393DD32DDC3}'
progid='ZUVStringCompress130.ZUVStringCompress'
ocx_windows=$(winepath -w "$ocx" 2>/dev/null)
# The tree's prefix has the control's bitness: its regsvr32 registers the type library
# under the platform key of the same name (win32 or win64).
platform=$WINEARCH
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_value KEY NAME VALUE: the key holds the REG_SZ value (NAME "(Default)" for the
# key's default value).
expect_value() {
  local key=$1 name=$2 value=$3 listing
  listing=$("$zuv_wine" reg query "$key" 2>/dev/null </dev/null | tr -d '\r') || { fail "missing key $key"; return; }
  if ! grep -qxF "    $name    REG_SZ    $value" <<<"$listing"; then
    fail "$key: $name is not \"$value\""
    printf '%s\n' "$listing" >&2
  fi
}

expect_key() { "$zuv_wine" reg query "$1" >/dev/null 2>&1 </dev/null || fail "missing key $1"; }
expect_no_key() { ! "$zuv_wine" reg query "$1" >/dev/null 2>&1 </dev/null || fail "key left behind: $1"; }

case $action in
  register)
    "$zuv_wine" regsvr32 /s "$ocx_windows" </dev/null || fail "regsvr32 answered $?"
    class="HKCR\\CLSID\\$clsid"
    expect_value "$class" "(Default)" "$progid"
    expect_value "$class\\InprocServer32" "(Default)" "$ocx_windows"
    expect_value "$class\\InprocServer32" ThreadingModel Apartment
    expect_value "$class\\ProgID" "(Default)" "$progid"
    expect_key "$class\\Control"
    expect_value "$class\\MiscStatus\\1" "(Default)" 132497
    expect_value "$class\\ToolboxBitmap32" "(Default)" "$ocx_windows, 30000"
    expect_value "$class\\TypeLib" "(Default)" "$libid"
    expect_value "$class\\Version" "(Default)" 4.0
    expect_value "HKCR\\$progid\\CLSID" "(Default)" "$clsid"
    # RegisterTypeLib: the library at version 4.0, locale 409, and the dual interface; the
    # library under locale 0 too, for Wine's type-library marshaler.
    expect_value "HKCR\\TypeLib\\$libid\\4.0\\409\\$platform" "(Default)" "$ocx_windows"
    expect_value "HKCR\\TypeLib\\$libid\\4.0\\0\\$platform" "(Default)" "$ocx_windows"
    expect_value "HKCR\\Interface\\$iid\\TypeLib" "(Default)" "$libid"
    ;;
  unregister)
    "$zuv_wine" regsvr32 /u /s "$ocx_windows" </dev/null || fail "regsvr32 /u answered $?"
    expect_no_key "HKCR\\CLSID\\$clsid"
    expect_no_key "HKCR\\$progid"
    expect_no_key "HKCR\\TypeLib\\$libid"
    expect_no_key "HKCR\\Interface\\$iid"
    ;;
  *)
    echo "com_server_test.sh: unknown action $action" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "com_server_test: $action passed"
