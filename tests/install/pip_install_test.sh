#!/usr/bin/env bash
# Installs the Python module with pip, offline, into a new virtual environment, as a user
# would (pip install --no-build-isolation ./python), and uses it from there: the installed
# distribution's version, and round trips with the built control library found by its
# so-name through the system's library search, or named by ZUV_LIBRARY.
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

step "pip install --no-build-isolation (no index)"
# A copy of the source folder: pip builds in place, and the source tree stays as it is.
cp -r "$source_dir/python" "$work/source"
"$python" -m venv --system-site-packages "$work/venv"
venv_python=$work/venv/bin/python
"$venv_python" -m pip install --no-build-isolation --no-index --no-deps "$work/source" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log" >&2; exit 1; }

step "the installed distribution"
installed=$("$venv_python" -c 'import importlib.metadata as m; print(m.version("zuv"))')
[ "$installed" = "$version" ] || fail "pip installed zuv $installed, the project is $version"
# Imported from the environment's site folder, not from the copy it was built from.
where=$(cd "$work" && LD_LIBRARY_PATH=$library_dir "$venv_python" -c 'import zuv; print(zuv.__file__)') ||
  fail "import zuv failed"
case "$where" in
  "$work/venv/lib/"*/zuv/__init__.py) ;;
  *) fail "zuv imported from $where" ;;
esac
[ -f "${where%/*}/py.typed" ] || fail "py.typed is not installed beside $where"

round_trip='
import sys, zuv
assert zuv.uncompress(zuv.compress(b"abc" * 1000)) == b"abc" * 1000
assert zuv.uncompress_text(zuv.compress_text("Grüße")) == "Grüße"
assert zuv.version() == sys.argv[1], zuv.version()
'
step "the library through the system's library search"
(cd "$work" && LD_LIBRARY_PATH=$library_dir "$venv_python" -c "$round_trip" "$version") ||
  fail "round trip with LD_LIBRARY_PATH"

step "the library named by ZUV_LIBRARY"
(cd "$work" && ZUV_LIBRARY=$library_dir/libzuvstringcompress.so.${version%%.*} "$venv_python" -c "$round_trip" "$version") ||
  fail "round trip with ZUV_LIBRARY"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "pip install checks passed"
