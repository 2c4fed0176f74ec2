#!/usr/bin/env bash
# Installs the Python module with pip, offline, into a new virtual environment, as a user
# would (pip install --no-build-isolation ./python), and uses it from there: the installed
# distribution's version, and round trips with the built control library found by its
# so-name through the system's library search, or named by ZUV_LIBRARY. Once as a plain
# install, once with the build told where the library's header and library are, which must
# give the compiled part.
#
# Usage: pip_install_test.sh SOURCE_DIR LIBRARY_DIR VERSION PYTHON
#   LIBRARY_DIR the folder of the built libzuvstringcompress.so.MAJOR.
set -euo pipefail
source_dir=$(cd "$1" && pwd -P)
library_dir=$(cd "$2" && pwd -P)
version=$3 python=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-pip-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH PYTHONPATH ZUV_LIBRARY
export XDG_RUNTIME_DIR=$work/runtime PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
mkdir -m 0700 "$XDG_RUNTIME_DIR"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "--- $*"; }

round_trip='
import sys, zuv
assert zuv.uncompress(zuv.compress(b"abc" * 1000)) == b"abc" * 1000
assert zuv.uncompress_text(zuv.compress_text("Grüße")) == "Grüße"
assert zuv.version() == sys.argv[1], zuv.version()
compiled = zuv._compiled is not None
assert compiled == (sys.argv[2] == "compiled") or sys.argv[2] == "either", compiled
'

# install_and_use VARIANT [VARIABLE=VALUE...]: installs the module into a virtual environment
# of its own, with the variables given set for the build, and uses it. VARIANT "compiled":
# the build is told where the library's header and library are, so the compiled part must
# be there; "either": as a user's plain install, which builds it only where the compiler
# finds them by itself.
install_and_use() {
  local variant=$1
  shift
  local venv=$work/venv-$variant source=$work/source-$variant
  step "pip install --no-build-isolation (no index), $variant"
  # A copy of the source folder: pip builds in place, and the source tree stays as it is.
  cp -r "$source_dir/python" "$source"
  "$python" -m venv --system-site-packages "$venv"
  local venv_python=$venv/bin/python
  env "$@" "$venv_python" -m pip install --no-build-isolation --no-index --no-deps "$source" >"$work/pip.log" 2>&1 ||
    { cat "$work/pip.log" >&2; exit 1; }

  step "the installed distribution ($variant)"
  local installed where
  installed=$("$venv_python" -c 'import importlib.metadata as m; print(m.version("zuv"))')
  [ "$installed" = "$version" ] || fail "pip installed zuv $installed, the project is $version ($variant)"
  # Imported from the environment's site folder, not from the copy it was built from.
  where=$(cd "$work" && LD_LIBRARY_PATH=$library_dir "$venv_python" -c 'import zuv; print(zuv.__file__)') ||
    fail "import zuv failed ($variant)"
  case "$where" in
    "$venv/lib/"*/zuv/__init__.py) ;;
    *) fail "zuv imported from $where ($variant)" ;;
  esac
  [ -f "${where%/*}/py.typed" ] || fail "py.typed is not installed beside $where ($variant)"

  step "the library through the system's library search ($variant)"
  (cd "$work" && LD_LIBRARY_PATH=$library_dir "$venv_python" -c "$round_trip" "$version" "$variant") ||
    fail "round trip with LD_LIBRARY_PATH ($variant)"

  step "the library named by ZUV_LIBRARY ($variant)"
  (cd "$work" && ZUV_LIBRARY=$library_dir/libzuvstringcompress.so.${version%%.*} "$venv_python" -c "$round_trip" \
    "$version" "$variant") || fail "round trip with ZUV_LIBRARY ($variant)"
}

install_and_use either
install_and_use compiled ZUV_INCLUDE_DIR="$source_dir/include" ZUV_LIBRARY_DIR="$library_dir"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "pip install checks passed"
