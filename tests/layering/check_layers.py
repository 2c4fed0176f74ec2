#!/usr/bin/env python3
"""Checks the include graph of the product folders: each folder includes only from the
folders below it (the layers), so no edge runs back up and there is no loop. A project
header is included by its path from the source root ("format/checksum.h"; public headers
as "zuv/...", the platform layer's as "platform/..."), which names its folder exactly.

Usage: check_layers.py SOURCE_DIR. Prints every offending include and exits 1 if any."""
import pathlib
import re
import sys

# Each folder and the folders it may include from (besides itself).
ALLOWED = {
    "include": set(),
    "platform": set(),
    "engine": {"platform", "include"},
    "format": {"platform", "include"},
    "host": {"format", "platform", "include"},
    "control": {"host", "format", "platform", "include"},
    "com": {"control", "host", "format", "platform", "include"},
    "cli": {"control", "format", "platform", "include"},
    "examples": {"platform", "include"},
}
SOURCES = {".h", ".hpp", ".c", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def owner_of(root, included):
    """The folder a project header belongs to, from the path it is spelled by; None for a
    header that is not the project's (a system or generated one)."""
    if included.startswith("zuv/") and any((root / "include" / (included + end)).is_file() for end in ("", ".in")):
        return "include"  # version.h and build_settings.h are made from their .in files
    if included.startswith("platform/") and (root / "platform" / "include" / included).is_file():
        return "platform"
    first = included.split("/")[0]
    if first in ALLOWED and (root / included).is_file():
        return first
    return None


def project_header_names(root):
    """The file names of the project's headers, to tell a bare name that hides its folder."""
    names = set()
    for folder in ALLOWED:
        for header in (root / folder).rglob("*"):
            if header.is_file() and (header.suffix in {".h", ".hpp"} or header.name.endswith(".h.in")):
                names.add(header.name[:-3] if header.suffix == ".in" else header.name)
    return names


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    bare_names = project_header_names(root)
    problems = []
    for folder, allowed in ALLOWED.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCES or not source.is_file():
                continue
            for included in INCLUDE.findall(source.read_text(errors="replace")):
                owner = owner_of(root, included)
                if owner is None:
                    if pathlib.PurePath(included).name in bare_names:
                        problems.append(f"{source.relative_to(root)}: includes \"{included}\": spell a project header "
                                        "by its path from the source root")
                    continue  # a system or generated header
                if owner != folder and owner not in allowed:
                    problems.append(f"{source.relative_to(root)}: includes \"{included}\" from {owner}/")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
