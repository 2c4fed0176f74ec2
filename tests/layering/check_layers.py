#!/usr/bin/env python3
"""Checks the include graph of the product folders: each folder includes only from the
folders below it (the layers), so no edge runs back up and there is no loop.

Usage: check_layers.py SOURCE_DIR. Prints every offending include and exits 1 if any."""
import pathlib
import re
import sys

# Each folder and the folders it may include from (besides itself).
ALLOWED = {
    "include": set(),
    "platform": {"include"},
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


def folder_of(root, path):
    return path.relative_to(root).parts[0]


def headers_by_name(root):
    """Every product header by the names it is included as."""
    names = {}
    for folder in ALLOWED:
        for header in (root / folder).rglob("*"):
            if header.suffix not in {".h", ".hpp", ".in"} or not header.is_file():
                continue
            name = header.name[:-3] if header.suffix == ".in" else header.name
            relative = header.relative_to(root / folder)
            for spelling in {name, str(relative.with_name(name))} | {
                "/".join(relative.with_name(name).parts[i:]) for i in range(len(relative.parts))
            }:
                names.setdefault(spelling, set()).add(folder)
    return names


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    names = headers_by_name(root)
    problems = []
    for folder, allowed in ALLOWED.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCES or not source.is_file():
                continue
            for included in INCLUDE.findall(source.read_text(errors="replace")):
                if (source.parent / included).exists():
                    continue  # beside the including file
                owners = names.get(included)
                if not owners or folder in owners:
                    continue  # a system or generated header, or the folder's own
                if not owners & allowed:
                    problems.append(f"{source.relative_to(root)}: includes \"{included}\" from {'/'.join(sorted(owners))}/")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
