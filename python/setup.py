"""The compiled part of the module zuv for pip (the rest is in pyproject.toml).

zuv/_zuv.c includes the control library's C interface (zuv/zuv.h) and links its library,
libzuvstringcompress.so. They are looked for in the folders the environment variables
ZUV_INCLUDE_DIR (the folder holding zuv/zuv.h: a source tree's include/) and
ZUV_LIBRARY_DIR (the library's folder: a build tree's lib/) name, and in the compiler's
own (/usr/include, /usr/local/include and the library folders, where a package or
cmake --install puts them). Where they cannot be found, or Python's headers are missing
(Debian: python3-dev), the part is left out and the module makes its calls through ctypes.
"""
import os

from setuptools import Extension, setup


def _folders(variable):
    value = os.environ.get(variable)
    return [value] if value else []


setup(ext_modules=[
    Extension("zuv._zuv", ["zuv/_zuv.c"], include_dirs=_folders("ZUV_INCLUDE_DIR"),
              library_dirs=_folders("ZUV_LIBRARY_DIR"), libraries=["zuvstringcompress"], optional=True),
])
