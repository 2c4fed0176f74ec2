#!/usr/bin/env bash
# Runs the registration-free client in a fresh Wine prefix, where nothing is registered,
# from a folder that holds only the client, the control and the control's side-by-side
# manifest: what an application that ships the control privately has.
#   com_registration_free_test.sh WORKDIR ARCH CLIENT.exe OCX SXS_MANIFEST
# ARCH is the prefix's (win32 or win64). WORKDIR is made anew and removed afterwards.
set -euo pipefail
work=${1:?work folder}
arch=${2:?win32 or win64}
client=$(realpath "${3:?client program}")
ocx=$(realpath "${4:?control}")
manifest=$(realpath "${5:?side-by-side manifest}")
scripts=$(realpath "$(dirname "$0")/../../scripts")

rm -rf "$work"
mkdir -p "$work/application"
export WINEPREFIX=$work/wineprefix
finish() {
  "$scripts/wine-prefix.sh" stop "$WINEPREFIX" || true
  rm -rf "$work"
}
trap finish EXIT
cp "$client" "$ocx" "$manifest" "$work/application/"
"$scripts/wine-prefix.sh" create "$WINEPREFIX" "$arch"
"$scripts/wine-run.sh" "$work/application/$(basename "$client")" </dev/null
