#!/usr/bin/env bash
# The installer in a fresh 64-bit prefix, silently, both ways:
#   - per user (the default): the files in %LOCALAPPDATA%\Programs\ZUVStringCompress, both
#     controls registered below HKCU\Software\Classes and nothing of the machine's; Wine does
#     not activate classes from there, so the script hosts are run after the machine-wide
#     installation only;
#   - for the machine (/ALLUSERS): the files in Program Files, and both script hosts (64-bit
#     and C:\windows\syswow64) run SCRIPT through the control of their bitness;
# and after each, the silent uninstaller leaves no file and no key of the control.
#   com_installer_test.sh WORKDIR INSTALLER SCRIPT TITLE
# WORKDIR is made anew and removed afterwards.
set -euo pipefail
work=${1:?work folder}
installer=$(realpath "${2:?installer}")
script=$(realpath "${3:?script}")
title=${4:?the argument of the script}
scripts=$(realpath "$(dirname "$0")/../../scripts")

clsid='{9A6DF684-BC02-4C4E-88B2-76CE62B6A5E9}'
libid='{9C76C20C-1FEE-4E29-A3DC-5C919F711922}'
iid='{32F210F7-21EA-4008-A307-A393DD32DDC3}'
event_iid='{78F11224-7740-4153-B774-759DC2818F49}'
progid='ZUVStringCompress130.ZUVStringCompress'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUVStringCompress'

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/wineprefix
finish() {
  "$scripts/wine-prefix.sh" stop "$WINEPREFIX" || true
  rm -rf "$work"
}
trap finish EXIT
"$scripts/wine-prefix.sh" create "$WINEPREFIX" win64
. "$scripts/wine-env.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# tool BITS NAME ARGUMENTS...: the Windows tool NAME of that bitness.
tool() {
  local bits=$1 name=$2
  shift 2
  if [ "$bits" = 32 ]; then
    wine "C:\\windows\\syswow64\\$name.exe" "$@" </dev/null
  else
    "$zuv_wine" "$name" "$@" </dev/null
  fi
}
has_key() { tool "$1" reg query "$2" >/dev/null 2>&1; }
# value BITS KEY: the key's default value.
value() { tool "$1" reg query "$2" 2>/dev/null | tr -d '\r' | sed -n 's/^    (Default)    REG_SZ    //p'; }
expect_value() {
  local actual
  actual=$(value "$1" "$2")
  [ "$actual" = "$3" ] || fail "$2 ($1-bit view) is \"$actual\", not \"$3\""
}
# expect_no_keys ROOT [KEY...]: none of the control's keys (or of KEY...) below ROOT, in
# either registry view.
expect_no_keys() {
  local root=$1 key bits
  shift
  local keys=("$@")
  [ ${#keys[@]} -gt 0 ] || keys=("CLSID\\$clsid" "$progid" "TypeLib\\$libid" "Interface\\$iid" "Interface\\$event_iid")
  for key in "${keys[@]}"; do
    for bits in 32 64; do
      ! has_key "$bits" "$root\\$key" || fail "key left: $root\\$key ($bits-bit view)"
    done
  done
}
unix_path() { winepath -u "$1" 2>/dev/null; }
expect_files() {
  local folder=$1 name
  for name in x86/ZUVStringCompress.ocx x86/ZUVStringCompress.sxs.manifest x64/ZUVStringCompress.ocx \
    x64/ZUVStringCompress.sxs.manifest uninstall.exe; do
    [ -f "$(unix_path "$folder")/$name" ] || fail "not installed: $folder\\$name"
  done
}
script_passes() {
  local output
  output=$(tool "$1" cscript //nologo "$(winepath -w "$script" 2>/dev/null)" "$title" 2>&1 | tr -d '\r') || true
  grep -qxF "$(basename "$script"): all checks passed" <<<"$output" ||
    { fail "the $1-bit cscript did not run the script through"; printf '%s\n' "$output" >&2; }
}
# uninstall FOLDER ROOT [/ALLUSERS]: the silent uninstaller, which runs on from a copy of
# itself in the temporary folder; done once its uninstall key below ROOT is gone.
uninstall() {
  local folder=$1 root=$2
  shift 2
  wine "$folder\\uninstall.exe" /S "$@" </dev/null || fail "the uninstaller answered $?"
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    has_key 32 "$root\\$uninstall_key" || return 0
    sleep 0.2
  done
  fail "the uninstaller did not finish within a minute"
}
# The uninstaller's copy of itself is left in the temporary folder, marked to be deleted
# when Windows restarts; anything else left there, or in FOLDER, is a fault.
expect_nothing_left() {
  local folder=$1 temp pending leftover
  [ ! -e "$(unix_path "$folder")" ] || fail "left behind: $folder"
  temp=$(tool 32 cmd /c echo %TEMP% | tr -d '\r')
  [ ! -e "$(unix_path "$temp")/ZUVSoftware" ] || fail "left behind: $temp\\ZUVSoftware"
  pending=$(tool 32 reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    2>/dev/null | tr -d '\r') || true
  while IFS= read -r leftover; do
    [ -n "$leftover" ] || continue
    grep -qiF "$(winepath -w "$leftover" 2>/dev/null)" <<<"$pending" || fail "left behind: $leftover"
  done < <(find "$(unix_path "$temp")" -newer "$installer_started" -type f)
}

installer_windows=$(winepath -w "$installer" 2>/dev/null)
installer_started=$work/installer-started
touch "$installer_started"

# Per user.
local_app_data=$(tool 32 cmd /c echo %LOCALAPPDATA% | tr -d '\r')
user_folder="$local_app_data\\Programs\\ZUVStringCompress"
wine "$installer_windows" /S </dev/null || fail "the per-user installation answered $?"
expect_files "$user_folder"
user='HKCU\Software\Classes'
expect_value 64 "$user\\$progid\\CLSID" "$clsid"
has_key 64 "$user\\CLSID\\$clsid\\InprocServer32" || fail "no per-user class key"
for locale in 409 0; do
  expect_value 64 "$user\\TypeLib\\$libid\\4.0\\$locale\\win32" "$user_folder\\x86\\ZUVStringCompress.ocx"
  expect_value 64 "$user\\TypeLib\\$libid\\4.0\\$locale\\win64" "$user_folder\\x64\\ZUVStringCompress.ocx"
done
has_key 32 "HKCU\\$uninstall_key" || fail "no per-user uninstall entry"
# Wine's RegisterTypeLibForUser is RegisterTypeLib, which a 32-bit program under WoW64 has
# also enter the interfaces in the other (64-bit) registry view, and that write ignores the
# override of HKEY_CLASSES_ROOT: they land in the machine's classes until unregistration.
# Windows' own RegisterTypeLibForUser writes the user's keys only.
expect_no_keys 'HKLM\Software\Classes' "CLSID\\$clsid" "$progid" "TypeLib\\$libid"
uninstall "$user_folder" HKCU
expect_no_keys "$user"
expect_no_keys 'HKLM\Software\Classes'
! has_key 32 "HKCU\\$uninstall_key" || fail "the per-user uninstall entry is left"
[ ! -e "$(unix_path "$local_app_data")/Programs" ] || fail "left behind: the Programs folder the installer made"
expect_nothing_left "$user_folder"

# For the machine.
machine_folder='C:\Program Files\ZUVStringCompress'
wine "$installer_windows" /S /ALLUSERS </dev/null || fail "the machine-wide installation answered $?"
expect_files "$machine_folder"
expect_value 64 "HKCR\\CLSID\\$clsid\\InprocServer32" "$machine_folder\\x64\\ZUVStringCompress.ocx"
expect_value 32 "HKCR\\CLSID\\$clsid\\InprocServer32" "$machine_folder\\x86\\ZUVStringCompress.ocx"
has_key 32 "HKLM\\$uninstall_key" || fail "no machine-wide uninstall entry"
script_passes 64
script_passes 32
uninstall "$machine_folder" HKLM /ALLUSERS
expect_no_keys 'HKLM\Software\Classes'
expect_no_keys "$user"
expect_nothing_left "$machine_folder"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "com_installer_test: passed"
