"""Prints the folder, relative to PREFIX, where this interpreter imports pure-Python modules
installed into PREFIX.

Usage: python3 python_site_folder.py PREFIX

The answer is the first of the interpreter's own site folders that lies in one of PREFIX's
library folders (PREFIX/lib..., so /usr/local/lib/... is not taken for the prefix /usr):
for Debian's python3 lib/python3/dist-packages below /usr and lib/python3.X/dist-packages
below /usr/local, for a virtual environment or another installation of Python its
site-packages. A prefix the interpreter reads nothing from gets the folder the standard
installation scheme names (lib/python3.X/site-packages); that folder must then be added to
the interpreter's path.
"""
import os
import site
import sys
import sysconfig


def read_folders():
    """The interpreter's site folders, in the order it searches them."""
    folders = site.getsitepackages() if hasattr(site, "getsitepackages") else []
    return [os.path.realpath(folder) for folder in folders]


def standard_folder(prefix):
    scheme = "nt" if os.name == "nt" else "posix_prefix"
    return os.path.relpath(sysconfig.get_path("purelib", scheme, vars={"base": prefix, "platbase": prefix}), prefix)


def site_folder(prefix):
    prefix = os.path.realpath(prefix)
    for folder in read_folders():
        relative = os.path.relpath(folder, prefix)
        if relative.split(os.sep)[0].startswith("lib"):
            return relative
    return standard_folder(prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(site_folder(sys.argv[1]).replace(os.sep, "/"))
