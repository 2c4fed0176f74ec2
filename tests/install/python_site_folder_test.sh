#!/usr/bin/env bash
# cmake/python_site_folder.py, the default of ZUV_INSTALL_PYTHONDIR: the folder an
# interpreter imports from for a prefix. Debian's python3 reads dist-packages folders (not
# the site-packages that the standard scheme names), any interpreter its own prefix's
# site folder; a prefix it reads nothing from gets the standard scheme's folder.
#
# Usage: python_site_folder_test.sh SOURCE_DIR PYTHON
set -euo pipefail
script=$1/cmake/python_site_folder.py python=$2
failures=0
expect() {  # expect INTERPRETER PREFIX FOLDER
  local got
  got=$("$1" "$script" "$2") || { echo "FAIL: $1 $script $2 failed" >&2; failures=$((failures + 1)); return; }
  [ "$got" = "$3" ] || { echo "FAIL: $1, prefix $2: $got, not $3" >&2; failures=$((failures + 1)); }
}

short() { "$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])'; }

# Debian's own interpreter, where it is installed.
if [ -x /usr/bin/python3 ] && [ -d /usr/lib/python3/dist-packages ]; then
  debian=$(short /usr/bin/python3)
  expect /usr/bin/python3 /usr lib/python3/dist-packages
  expect /usr/bin/python3 /usr/local "lib/python$debian/dist-packages"
  expect /usr/bin/python3 /opt/zuv "lib/python$debian/site-packages"
fi
# The build's interpreter, for its own prefix: a folder on its path.
own_prefix=$("$python" -c 'import sys; print(sys.prefix)')
folder=$("$python" "$script" "$own_prefix")
"$python" -c 'import os, sys; sys.exit(os.path.realpath(sys.argv[1]) not in map(os.path.realpath, sys.path))' \
  "$own_prefix/$folder" || { echo "FAIL: $python does not read $own_prefix/$folder" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "site folder checks passed"
