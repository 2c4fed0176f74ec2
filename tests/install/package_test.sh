#!/usr/bin/env bash
# Makes the Debian package and the archive of a built tree with cpack (no second build),
# and checks them: the package's control fields (Depends from dpkg-shlibdeps, the shlibs
# entry, the ldconfig trigger), that each holds exactly what cmake --install installs, and
# that the tool, a C consumer (through the package's pkg-config file) and the Python module
# run from the unpacked package.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION PREFIX LIBDIR PYTHONDIR PYTHON CC
#   PREFIX the build's CMAKE_INSTALL_PREFIX; LIBDIR and PYTHONDIR relative to it.
set -euo pipefail
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
version=$3 install_prefix=$4 libdir=$5 pythondir=$6 python=$7 cc=$8
major=${version%%.*}

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH PYTHONPATH ZUV_LIBRARY PKG_CONFIG_PATH
export XDG_RUNTIME_DIR=$work/runtime DISPLAY=
mkdir -m 0700 "$XDG_RUNTIME_DIR"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "--- $*"; }

step "cpack -G DEB;TGZ"
cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work/packages/zuvstringcompress_${version}_"*.deb)
tgz=$work/packages/zuvstringcompress-$version-Linux.tar.gz
if [ ! -f "$deb" ] || [ ! -f "$tgz" ]; then
  ls "$work/packages" >&2
  fail "no package named for version $version"
  exit 1
fi

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zuvstringcompress ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# What the libraries and the tool link, as dpkg-shlibdeps finds it.
depends=$(field Depends)
depended=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in libc6 libstdc++6 zlib1g libdeflate0; do
  grep -qxF "$package" <<<"$depended" || fail "Depends lacks $package: '$depends'"
done
dpkg-deb -I "$deb" | grep -q '^ Depends: ' || fail "dpkg-deb -I lists no Depends"
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/shlibs")" = "libzuvstringcompress $major zuvstringcompress (>= $version)" ] ||
  fail "shlibs: $(cat "$work/control/shlibs")"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "no ldconfig trigger"

step "the packages hold what cmake --install installs"
cmake --install "$build" --prefix "$work/installed" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
listing() { (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) | sort); }
dpkg-deb -x "$deb" "$work/root"
root_prefix=$work/root$install_prefix
diff <(listing "$work/installed") <(listing "$root_prefix") >"$work/deb.diff" ||
  { cat "$work/deb.diff" >&2; fail "the Debian package differs from the install (< install, > package)"; }
[ -z "$(cd "$work/root" && find . -mindepth 1 \( -type f -o -type l \) | grep -v "^.$install_prefix/")" ] ||
  fail "the Debian package holds files outside $install_prefix"
mkdir "$work/archive"
tar -xzf "$tgz" -C "$work/archive"
diff <(listing "$work/installed") <(listing "$work/archive/zuvstringcompress-$version-Linux") >"$work/tgz.diff" ||
  { cat "$work/tgz.diff" >&2; fail "the archive differs from the install (< install, > archive)"; }

step "zuv from the unpacked package"
out=$(printf abc | "$root_prefix/bin/zuv" compress | "$root_prefix/bin/zuv" uncompress) || fail "zuv failed"
[ "$out" = abc ] || fail "zuv round trip gave '$out'"
"$root_prefix/bin/zuv" --version >/dev/null || fail "zuv --version failed"

step "C consumer through the package's pkg-config file"
export PKG_CONFIG_PATH=$root_prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion zuvstringcompress)" = "$version" ] || fail "pkg-config version"
# shellcheck disable=SC2046
if "$cc" -std=c99 -Wall -Wextra -Werror $(pkg-config --cflags zuvstringcompress) \
     "$source_dir/tests/install/c_consumer/main.c" -o "$work/c_roundtrip" $(pkg-config --libs zuvstringcompress) \
     -Wl,-rpath,"$(pkg-config --variable=libdir zuvstringcompress)"; then
  "$work/c_roundtrip" || fail "C consumer"
else
  fail "C consumer does not build"
fi

step "Python module from the unpacked package"
PYTHONPATH=$root_prefix/$pythondir PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import os, sys, zuv
assert zuv.__file__.startswith(sys.argv[1]), zuv.__file__
assert zuv.uncompress(zuv.compress(b"abc")) == b"abc" and zuv.__version__ == sys.argv[2]
compiled = zuv._compiled is not None
assert compiled == (os.environ.get("ZUV_EXPECTED_COMPILED", "0") == "1"), compiled
assert not compiled or zuv._compiled.__file__.startswith(sys.argv[1]), zuv._compiled.__file__
' "$root_prefix/" "$version" || fail "Python module"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
