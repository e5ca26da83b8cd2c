#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks that the shared library exports exactly the functions kite.h declares.

Reads the declarations of kite.h (every 'Kt...(' that begins a declaration)
and the dynamic symbols that the library defines ('nm -D --defined-only');
prints every function declared but not exported and every symbol exported but
not declared, and exits 1 when there is one.

    check_exports.py LIBRARY KITE_H
"""
import re
import subprocess
import sys

# A declaration: a return type, then the name and its opening parenthesis.
DECLARATION = re.compile(r"^[A-Za-z_][\w \t\*]*?\b(Kt\w+)\s*\(")


def declared(header_path):
    names = set()
    with open(header_path, encoding="utf-8") as header:
        for line in header:
            if line.lstrip().startswith(("//", "#", "/*", "*")):
                continue
            match = DECLARATION.match(line)
            if match:
                names.add(match.group(1))
    return names


def exported(library_path):
    output = subprocess.run(["nm", "-D", "--defined-only", library_path], check=True,
                            capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            names.add(fields[2].split("@")[0])
    return names


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    library, header = argv[1], argv[2]
    want = declared(header)
    have = exported(library)
    if not want:
        print(f"{header}: no declarations found", file=sys.stderr)
        return 1
    missing = sorted(want - have)
    extra = sorted(have - want)
    for name in missing:
        print(f"declared in kite.h, not exported: {name}")
    for name in extra:
        print(f"exported, not declared in kite.h: {name}")
    print(f"{len(have)} exported, {len(want)} declared")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
