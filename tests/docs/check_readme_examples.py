#!/usr/bin/env python3
"""Compiles and runs the README's examples, so that they work as shown.

A fenced block preceded by a line `<!-- example: cpp ... -->` (or c, sh) is one complete
example: C++ and C are compiled against the built control library and run; shell runs with
the built zuv first on PATH. Each must exit 0.

Usage: check_readme_examples.py --readme README.md --cxx C++ --cc CC --include DIR...
                                --library LIBFILE --bin BINDIR
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

MARK = re.compile(r"^<!-- example: (cpp|c|sh)\b[^\n]*-->\n```\w*\n(.*?)^```", re.MULTILINE | re.DOTALL)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        print("$ " + " ".join(command))
        print(result.stdout + result.stderr)
    return result.returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cc", required=True)
    parser.add_argument("--include", nargs="+", default=[])
    parser.add_argument("--library", required=True)
    parser.add_argument("--bin", required=True)
    arguments = parser.parse_args()

    examples = MARK.findall(open(arguments.readme, encoding="utf-8").read())
    if not examples:
        print("no examples found")
        return 1
    includes = [f"-I{folder}" for folder in arguments.include]
    library_folder = os.path.dirname(os.path.abspath(arguments.library))
    link = [os.path.abspath(arguments.library), f"-Wl,-rpath,{library_folder}"]
    environment = dict(os.environ, PATH=os.path.abspath(arguments.bin) + os.pathsep + os.environ.get("PATH", ""))
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        environment["XDG_RUNTIME_DIR"] = folder
        for index, (language, code) in enumerate(examples):
            source = os.path.join(folder, f"example{index}.{ {'cpp': 'cpp', 'c': 'c', 'sh': 'sh'}[language] }")
            with open(source, "w", encoding="utf-8") as file:
                file.write(code)
            program = os.path.join(folder, f"example{index}")
            if language == "cpp":
                ok = run([arguments.cxx, "-std=c++20", "-Wall", "-Werror", *includes, source, "-o", program, *link])
            elif language == "c":
                ok = run([arguments.cc, "-std=c11", "-Wall", "-Werror", *includes, source, "-o", program, *link])
            else:
                ok = True
                program = None
            # Run in the temporary folder: a shell example may make files.
            ok = ok and run([program] if program else ["sh", "-e", source], env=environment, cwd=folder)
            print(f"example {index} ({language}): {'passed' if ok else 'FAILED'}")
            failed += 0 if ok else 1
    print(f"{len(examples) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
