# Where the module finds the control library. This copy is the one pip installs: no folder,
# so the library is found by its so-name through the system's library search. The CMake
# build and install write their own copy, with FOLDER the library folder relative to this
# package.
from typing import Optional

FOLDER: Optional[str] = None
NAME = "libzuvstringcompress.so.1"
