#!/usr/bin/env bash
# Registration of the control's server, read back from the registry.
#   com_server_test.sh register OCX     regsvr32 /s writes every key and value
#   com_server_test.sh unregister OCX   regsvr32 /u /s leaves none of them behind
#   com_server_test.sh per-user OCX     regsvr32 /n /i:user writes the keys below
#       HKCU\Software\Classes and none of the machine's; regsvr32 /u /n /i:user removes
#       them all; an unknown /i: word is refused and writes nothing
#   com_server_test.sh side-by-side OCX OCX32 SCRIPT TITLE
#       in a 64-bit prefix where OCX, the 64-bit server, is registered: the 32-bit server
#       OCX32 registered beside it by the 32-bit regsvr32; both script hosts run SCRIPT
#       (TITLE its argument) with the server of their bitness; unregistering either server
#       leaves the other whole. It ends with OCX registered alone, as it began.
set -euo pipefail
action=${1:?register, unregister, per-user or side-by-side}
ocx=$(realpath "${2:?the control file (.ocx)}")
. "$(dirname "$0")/../../scripts/wine-env.sh"

clsid='{9A6DF684-BC02-4C4E-88B2-76CE62B6A5E9}'
libid='{9C76C20C-1FEE-4E29-A3DC-5C919F711922}'
iid='{32F210F7-21EA-4008-A307-A393DD32DDC3}'
event_iid='{78F11224-7740-4153-B774-759DC2818F49}'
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

# The keys and values one server's registration writes, for the server of BITS (32 or 64)
# at the Windows path OCX, read with the reg of that bitness: its class keys are in the
# registry view of its bitness.
expect_registered() {
  local bits=$1 ocx_path=$2
  tool "$bits" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" >/dev/null 2>&1 </dev/null ||
    { fail "no $bits-bit class key"; return; }
  local listing
  listing=$(tool "$bits" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" 2>/dev/null </dev/null | tr -d '\r')
  grep -qxF "    (Default)    REG_SZ    $ocx_path" <<<"$listing" || fail "the $bits-bit class names another server"
  expect_value "HKCR\\$progid\\CLSID" "(Default)" "$clsid"
  expect_value "HKCR\\TypeLib\\$libid\\4.0\\409\\win$bits" "(Default)" "$ocx_path"
  expect_value "HKCR\\TypeLib\\$libid\\4.0\\0\\win$bits" "(Default)" "$ocx_path"
  tool "$bits" reg query "HKCR\\Interface\\$iid\\TypeLib" >/dev/null 2>&1 </dev/null ||
    fail "no Interface key for the $bits-bit server"
}

expect_unregistered() {
  local bits=$1
  ! tool "$bits" reg query "HKCR\\CLSID\\$clsid" >/dev/null 2>&1 </dev/null || fail "the $bits-bit class key is left"
  expect_no_key "HKCR\\TypeLib\\$libid\\4.0\\409\\win$bits"
  expect_no_key "HKCR\\TypeLib\\$libid\\4.0\\0\\win$bits"
}

# tool BITS NAME ARGUMENTS...: the Windows tool NAME of that bitness in the 64-bit prefix
# (the 32-bit ones are in C:\windows\syswow64).
tool() {
  local bits=$1 name=$2
  shift 2
  if [ "$bits" = 32 ]; then
    wine "C:\\windows\\syswow64\\$name.exe" "$@"
  else
    "$zuv_wine" "$name" "$@"
  fi
}

# script_passes BITS: the script host of that bitness runs the script to its success line.
script_passes() {
  local output
  output=$(tool "$1" cscript //nologo "$script_windows" "$title" </dev/null 2>&1 | tr -d '\r') || true
  if ! grep -qxF "$(basename "$script"): all checks passed" <<<"$output"; then
    fail "the $1-bit cscript did not run the script through"
    printf '%s\n' "$output" >&2
  fi
}

# expect_no_keys ROOT: no key of the control is left below ROOT (HKCR, or a user's or the
# machine's Software\Classes).
expect_no_keys() {
  local root=$1 key
  for key in "CLSID\\$clsid" "$progid" "TypeLib\\$libid" "Interface\\$iid" "Interface\\$event_iid"; do
    expect_no_key "$root\\$key"
  done
}

case $action in
  per-user)
    user='HKCU\Software\Classes'
    "$zuv_wine" regsvr32 /s /n /i:user "$ocx_windows" </dev/null || fail "regsvr32 /n /i:user answered $?"
    expect_value "$user\\CLSID\\$clsid" "(Default)" "$progid"
    expect_value "$user\\CLSID\\$clsid\\InprocServer32" "(Default)" "$ocx_windows"
    expect_value "$user\\CLSID\\$clsid\\InprocServer32" ThreadingModel Apartment
    expect_value "$user\\CLSID\\$clsid\\TypeLib" "(Default)" "$libid"
    expect_value "$user\\$progid\\CLSID" "(Default)" "$clsid"
    expect_value "$user\\TypeLib\\$libid\\4.0\\409\\$platform" "(Default)" "$ocx_windows"
    expect_value "$user\\TypeLib\\$libid\\4.0\\0\\$platform" "(Default)" "$ocx_windows"
    expect_value "$user\\Interface\\$iid\\TypeLib" "(Default)" "$libid"
    expect_no_keys 'HKLM\Software\Classes'
    "$zuv_wine" regsvr32 /s /u /n /i:user "$ocx_windows" </dev/null || fail "regsvr32 /u /n /i:user answered $?"
    expect_no_keys "$user"
    if "$zuv_wine" regsvr32 /s /n /i:everyone "$ocx_windows" </dev/null; then fail "regsvr32 /i:everyone succeeded"; fi
    expect_no_keys "$user"
    expect_no_keys 'HKLM\Software\Classes'
    ;;
  side-by-side)
    [ "$WINEARCH" = win64 ] || { echo "com_server_test.sh: side-by-side needs a win64 prefix" >&2; exit 2; }
    ocx32_windows=$(winepath -w "$(realpath "${3:?the 32-bit control file}")" 2>/dev/null)
    script=$(realpath "${4:?the script}")
    script_windows=$(winepath -w "$script" 2>/dev/null)
    title=${5:?the argument of the script}
    tool 32 regsvr32 /s "$ocx32_windows" </dev/null || fail "the 32-bit regsvr32 answered $?"
    expect_registered 64 "$ocx_windows"
    expect_registered 32 "$ocx32_windows"
    script_passes 32
    script_passes 64
    # Either server goes, the other stays registered and usable.
    tool 32 regsvr32 /u /s "$ocx32_windows" </dev/null || fail "the 32-bit regsvr32 /u answered $?"
    expect_unregistered 32
    expect_registered 64 "$ocx_windows"
    script_passes 64
    tool 32 regsvr32 /s "$ocx32_windows" </dev/null || fail "the 32-bit regsvr32 answered $?"
    tool 64 regsvr32 /u /s "$ocx_windows" </dev/null || fail "the 64-bit regsvr32 /u answered $?"
    expect_unregistered 64
    expect_registered 32 "$ocx32_windows"
    script_passes 32
    # Back to the 64-bit server alone: com_unregister then finds no key left by either.
    tool 64 regsvr32 /s "$ocx_windows" </dev/null || fail "the 64-bit regsvr32 answered $?"
    tool 32 regsvr32 /u /s "$ocx32_windows" </dev/null || fail "the 32-bit regsvr32 /u answered $?"
    expect_unregistered 32
    expect_registered 64 "$ocx_windows"
    ;;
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
