#!/usr/bin/env python3
"""Checks that the C and C++ sources follow the tree's .clang-format: lists every file that
clang-format would change and exits 1 if there is one.

Usage: check_format.py CLANG_FORMAT SOURCE_DIR"""
import pathlib
import subprocess
import sys

FOLDERS = ["engine", "format", "host", "control", "platform", "com", "cli", "include", "examples", "tests", "bench"]
SUFFIXES = {".c", ".cpp", ".h"}


def main():
    clang_format, root = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    sources = sorted(
        str(path)
        for folder in FOLDERS
        for path in (root / folder).rglob("*")
        if path.suffix in SUFFIXES and path.is_file() and "corpus" not in path.parts
    )
    result = subprocess.run([clang_format, "--dry-run", "--Werror", "--style=file", *sources],
                            capture_output=True, text=True)
    unformatted = sorted({line.split(":", 1)[0] for line in result.stderr.splitlines() if ": error:" in line})
    for path in unformatted:
        print(f"{pathlib.Path(path).relative_to(root)}: not as .clang-format has it (clang-format -i fixes it)")
    print(f"{len(sources)} files checked, {len(unformatted)} not formatted")
    return 1 if result.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
