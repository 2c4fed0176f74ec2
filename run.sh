#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a built-in example.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/install-deps.sh
. scripts/build.sh

zuv_install_packages "${ZUV_NATIVE_PACKAGES[@]}"
zuv_build build >/dev/null
build/bin/control_roundtrip
