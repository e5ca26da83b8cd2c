#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks that every tracked source file names its licence.

A source file carries an 'SPDX-License-Identifier:' line within its first
three lines. The library (everything under kite/) is LGPL-2.1-or-later so that
outside programs may link it; the AppStream metainfo is FSFAP, as its
metadata_license says; everything else is GPL-2.0-or-later. Prints each
file that lacks the line or names the wrong licence and exits 1 when there is
one.

    check_licence.py [repository-root]
"""
import os
import re
import subprocess
import sys

SOURCE_NAMES = re.compile(
    r"(\.(c|cpp|h|py|sh|bash|cmake|in|1|desktop|supp|map|rules|xml|txt)|CMakeLists\.txt)$"
)
# Data the tests feed to parsers and the licence texts themselves carry no line.
NOT_SOURCE = re.compile(r"^(fuzz/corpus/|LICENSES/|COPYING$)")
IDENTIFIER = re.compile(r"SPDX-License-Identifier:\s*(\S+)")


def expected_licence(path):
    # Software centres copy the AppStream description under a permissive
    # licence of its own (its metadata_license).
    if path.endswith(".metainfo.xml"):
        return "FSFAP"
    return "LGPL-2.1-or-later" if path.startswith("kite/") else "GPL-2.0-or-later"


def named_licence(text):
    for line in text.splitlines()[:3]:
        found = IDENTIFIER.search(line)
        if found:
            return found.group(1).rstrip("*/ ")
    return None


def tracked_sources(root):
    listing = subprocess.run(
        ["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True
    ).stdout.decode()
    for path in filter(None, listing.split("\0")):
        if SOURCE_NAMES.search(path) and not NOT_SOURCE.search(path):
            yield path


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = 0
    for path in tracked_sources(root):
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue  # deleted in the work tree, not yet in the index
        with open(full, encoding="utf-8", errors="replace") as source:
            licence = named_licence(source.read(4096))
        wanted = expected_licence(path)
        if licence is None:
            print(f"{path}: no SPDX-License-Identifier line (want {wanted})")
            faults += 1
        elif licence != wanted:
            print(f"{path}: names {licence}, want {wanted}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
