#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a built-in example: the
# control's round trip (examples/control_roundtrip.cpp). Only that program and the
# libraries it needs are built; ./test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/install-deps.sh
. scripts/build.sh

echo "run.sh: checking the packages the build needs"
zuv_install_packages "${ZUV_NATIVE_PACKAGES[@]}"
echo "run.sh: building the example and the libraries it needs in build/ (on $(zuv_jobs) cores)"
mkdir -p build
ZUV_BUILD_TARGETS=control_roundtrip zuv_build build >build/run-build.log 2>&1 || {
  cat build/run-build.log >&2
  exit 1
}
echo "run.sh: running build/bin/control_roundtrip"
build/bin/control_roundtrip
