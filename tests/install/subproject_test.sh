#!/usr/bin/env bash
# Builds tests/install/subproject, a project that add_subdirectory()s the component's tree,
# outside the tree: the component's outputs must stay below its own binary folder, it adds
# no tests of its own, and the consumer's round trip runs.
#
# Usage: subproject_test.sh SOURCE_DIR BUILD_TYPE CC CXX JOBS   (BUILD_TYPE plain: none)
set -euo pipefail
source_dir=$(cd "$1" && pwd -P)
build_type=$2 cc=$3 cxx=$4 jobs=$5
[ "$build_type" = plain ] && build_type=

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-subproject-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
build=$work/build
unset LD_LIBRARY_PATH
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export DISPLAY=

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cmake -S "$source_dir/tests/install/subproject" -B "$build" -DZUV_SOURCE_DIR="$source_dir" \
     -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" -j "$jobs" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi

# The component's binary folder is build/zuv; the parent's own folders hold none of it.
for file in zuv/lib/libzuvstringcompress.so zuv/lib/libzuvengine.so zuv/bin/zuv zuv/include/zuv/version.h; do
  [ -e "$build/$file" ] || fail "$file is missing"
done
for folder in lib bin generated googletest; do
  [ ! -e "$build/$folder" ] || fail "the subproject wrote $folder/ into the parent's binary folder"
done
[ ! -e "$build/zuv/tests" ] || fail "the subproject configured its tests"

tests=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ "$tests" = roundtrip ] || fail "the tests are: $tests"
ctest --test-dir "$build" --output-on-failure || fail "the consumer's round trip"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "subproject checks passed"
