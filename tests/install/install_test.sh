#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it from outside the tree, as
# another project would: checks what is installed (files, so-name, run paths, no path into
# the build tree), builds a C++ consumer through the CMake package and a C consumer
# through pkg-config, runs both, the zuv tool and the Python module's tests, then moves the
# prefix and runs them again.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION LIBDIR PYTHONDIR PYTHON CC CXX
#   LIBDIR and PYTHONDIR relative to the prefix, as the build configured them.
set -euo pipefail
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
version=$3 libdir=$4 pythondir=$5 python=$6 cc=$7 cxx=$8
major=${version%%.*}

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# Nothing may come from the build tree: no library path, a private engine cache.
unset LD_LIBRARY_PATH PYTHONPATH ZUV_LIBRARY PKG_CONFIG_PATH
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export DISPLAY=

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "--- $*"; }

step "cmake --install"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }

step "installed files"
lib=$prefix/$libdir
for file in include/zuv/zuv.h include/zuv/ZUVStringCompress.h include/zuv/version.h include/zuv/api.h \
  include/zuv/control_error.h include/zuv/text.h include/zuv/engine.h include/zuv/engine_session.h \
  "$libdir/libzuvstringcompress.so.$version" "$libdir/zuvstringcompress/libzuvengine.so" bin/zuv share/man/man1/zuv.1 share/bash-completion/completions/zuv \
  "$libdir/cmake/ZUVStringCompress/ZUVStringCompressConfig.cmake" \
  "$libdir/cmake/ZUVStringCompress/ZUVStringCompressConfigVersion.cmake" \
  "$libdir/pkgconfig/zuvstringcompress.pc" "$pythondir/zuv/__init__.py" "$pythondir/zuv/_library.py" "$pythondir/zuv/py.typed"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
if [ "${ZUV_EXPECTED_COMPILED:-0}" = 1 ]; then
  compgen -G "$prefix/$pythondir/zuv/_zuv.*.so" >/dev/null || fail "the Python module's compiled part is not installed"
fi
[ "$(readlink "$lib/libzuvstringcompress.so.$major")" = "libzuvstringcompress.so.$version" ] ||
  fail "libzuvstringcompress.so.$major does not link to libzuvstringcompress.so.$version"
[ "$(readlink "$lib/libzuvstringcompress.so")" = "libzuvstringcompress.so.$major" ] ||
  fail "libzuvstringcompress.so does not link to libzuvstringcompress.so.$major"
leftovers=$(cd "$prefix" && find . -name '*.in' -o -name 'build_settings.h' -o -name '*.a' -o -name '__pycache__')
[ -z "$leftovers" ] || fail "files that do not belong in the prefix: $leftovers"

step "only the public libraries in the library folder"
public=$(cd "$lib" && find . -maxdepth 1 -name '*.so*' | sort | tr '\n' ' ')
[ "$public" = "./libzuvstringcompress.so ./libzuvstringcompress.so.$major ./libzuvstringcompress.so.$version " ] ||
  fail "the library folder holds $public"

step "exported names: the C and C++ interfaces only"
# Anything else (a standard library template, a type's description) would become part of
# the library's interface by accident.
stray=$(nm -D --defined-only "$lib/libzuvstringcompress.so.$version" | awk '{print $3}' | c++filt |
  grep -vE '^(zuv_|zuv::|(typeinfo|typeinfo name|vtable) for zuv::|ZUVSTRINGCOMPRESS_[0-9])' || true)
[ -z "$stray" ] || fail "the control library exports $(echo "$stray" | tr '\n' ';')"

step "so-name and run paths"
soname=$(readelf -d "$lib/libzuvstringcompress.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libzuvstringcompress.so.$major" ] || fail "so-name is '$soname'"
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue  # not an ELF file
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\1 \2/p')
  case "${file#"$prefix"/}" in
    bin/*) [ "$paths" = "RUNPATH \$ORIGIN/../$libdir" ] || fail "${file#"$prefix"/} has run path '$paths'" ;;
    *) [ -z "$paths" ] || fail "${file#"$prefix"/} has run path '$paths'" ;;
  esac
done < <(find "$prefix" -type f -print0)

step "no path into the build tree"
# Binary files included: debug information and embedded images must not name it either.
named=$(grep -rlF "$build" "$prefix" || true)
[ -z "$named" ] || fail "files naming the build tree $build: $named"

run_installed() {
  step "zuv tool ($1)"
  local out
  out=$(printf abc | "$prefix/bin/zuv" compress | "$prefix/bin/zuv" uncompress) || fail "zuv failed ($1)"
  [ "$out" = abc ] || fail "zuv round trip gave '$out' ($1)"
  out=$("$prefix/bin/zuv" --version) || fail "zuv --version failed ($1)"
  # The window library is loaded (to look for a display) from the private folder; the
  # display named is not there, so the texts go to standard error.
  local loaded
  loaded=$(DISPLAY=:unreachable LD_DEBUG=files "$prefix/bin/zuv" about 2>&1 >/dev/null) || true
  grep -q "file=$prefix/.*/zuvstringcompress/libzuvgui.so .*generating link map" <<<"$loaded" ||
    fail "the installed control does not load its window library ($1)"

  step "Python module ($1)"
  local where
  where=$(PYTHONPATH=$prefix/$pythondir "$python" -c 'import zuv; print(zuv.__file__)') || fail "import zuv failed ($1)"
  [ "$where" = "$prefix/$pythondir/zuv/__init__.py" ] || fail "zuv imported from $where ($1)"
  PYTHONPATH=$prefix/$pythondir PYTHONDONTWRITEBYTECODE=1 ZUV_EXPECTED_VERSION=$version \
    "$python" -m unittest discover -s "$source_dir/python/tests" -t "$source_dir/python/tests" 2>"$work/python.log" ||
    { cat "$work/python.log" >&2; fail "Python module tests ($1)"; }
}

build_consumers() {
  step "C++ consumer through find_package ($1)"
  cp -r "$source_dir/tests/install/cpp_consumer" "$work/cpp_consumer"
  if cmake -S "$work/cpp_consumer" -B "$work/cpp_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
       -DCMAKE_PREFIX_PATH="$prefix" >"$work/cpp.log" 2>&1 && cmake --build "$work/cpp_build" >>"$work/cpp.log" 2>&1; then
    "$work/cpp_build/roundtrip" || fail "C++ consumer"
  else
    cat "$work/cpp.log" >&2
    fail "C++ consumer does not build"
  fi

  step "C consumer through pkg-config ($1)"
  cp -r "$source_dir/tests/install/c_consumer" "$work/c_consumer"
  export PKG_CONFIG_PATH=$lib/pkgconfig
  [ "$(pkg-config --modversion zuvstringcompress)" = "$version" ] || fail "pkg-config version"
  # shellcheck disable=SC2046
  if "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags zuvstringcompress) \
       "$work/c_consumer/main.c" -o "$work/c_roundtrip" $(pkg-config --libs zuvstringcompress) \
       -Wl,-rpath,"$(pkg-config --variable=libdir zuvstringcompress)"; then
    "$work/c_roundtrip" || fail "C consumer"
  else
    fail "C consumer does not build"
  fi
  unset PKG_CONFIG_PATH
}

build_consumers "prefix"
run_installed "prefix"

# The installed tree names nothing outside itself: it works after a move.
mv "$prefix" "$work/moved"
prefix=$work/moved lib=$work/moved/$libdir
run_installed "moved prefix"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install checks passed"
