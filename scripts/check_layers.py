#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks that the library's folders form a stack.

Every '#include "kite/..."' line under the library's root is read; a file may
include its own folder and the folders below it, never a folder above it or a
sibling on its own level. Prints each offending line and exits 1 when there
is one.

    check_layers.py [kite-dir]      check a tree (default: the library)
    check_layers.py --self-test     plant wrong includes in a copy; they must fail
    check_layers.py --shared ROOT   the program's shared folders (below)

The program's shared folders sit below the windows and the tools and use no
window library: each may include itself and the library's headers.
"""
import os
import re
import shutil
import sys
import tempfile

# Lowest first. Folders on one level do not include each other.
STACK = [
    ["frame"],
    ["text"],
    ["transport"],
    ["communicator"],
    ["device"],
    ["operations", "sms", "connection"],
    ["api"],
]
# Headers at the library's root, with the level they belong to: the public
# types are usable by every layer; the public functions are implemented by
# the command layers and the interface glue above them.
ROOT_HEADERS = {"kite_result.h": 0, "kite_types.h": 0, "kite.h": 5}

LEVEL = {folder: level for level, folders in enumerate(STACK) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"kite/([^"]+)"')


def unit_of(relative_path):
    """(name, level) of a path below the library's root, or None."""
    parts = relative_path.split("/")
    if len(parts) == 1:
        if parts[0] in ROOT_HEADERS:
            return parts[0], ROOT_HEADERS[parts[0]]
        return None
    if parts[0] in LEVEL:
        return parts[0], LEVEL[parts[0]]
    return None


def allowed(source, target):
    (source_name, source_level), (target_name, target_level) = source, target
    if source_name == target_name or target_level < source_level:
        return True
    # A root header is shared by its whole level and stands on it.
    shared = source_name in ROOT_HEADERS or target_name in ROOT_HEADERS
    return shared and target_level <= source_level


def check(root):
    faults = []
    for directory, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            source = unit_of(relative)
            if source is None:
                faults.append(f"{relative}: not in a known layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = unit_of(os.path.normpath(match.group(1)))
                    if target is None:
                        faults.append(f"{relative}:{number}: unknown layer: {line.strip()}")
                    elif not allowed(source, target):
                        faults.append(f"{relative}:{number}: {source[0]} may not include "
                                      f"{target[0]}: {line.strip()}")
    return faults


# Folder -> the project folders its files may include.
SHARED = {"profile": ["profile", "kite"], "store": ["store", "profile", "kite"]}
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')
WINDOW_INCLUDE = re.compile(r'^\s*#\s*include\s+<wx/')


def check_shared(source_root):
    faults = []
    for folder, allowed_folders in sorted(SHARED.items()):
        directory = os.path.join(source_root, folder)
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as handle:
                for number, line in enumerate(handle, 1):
                    match = PROJECT_INCLUDE.match(line)
                    if WINDOW_INCLUDE.match(line) or (match and match.group(1) not in allowed_folders):
                        faults.append(f"{folder}/{name}:{number}: {folder} may not include: "
                                      f"{line.strip()}")
    return faults


def self_test(root):
    """Each planted include must be reported; the clean copy must pass."""
    plants = [
        ("frame/log.cpp", '#include "kite/api/api_call.h"'),          # far up
        ("transport/port.cpp", '#include "kite/text/../sms/sms_record.h"'),
        ("device/device_state.cpp", '#include "kite/sms/sms_record.h"'),  # one up
        ("sms/sms_record.cpp", '#include "kite/operations/operator_list.h"'),  # sibling
        ("communicator/communicator.cpp", '#include "kite/kite.h"'),   # public functions
        ("text/gsm_tables.cpp", '#include "kite/nowhere/thing.h"'),   # unknown folder
    ]
    if check(root):
        print("self-test: the library itself does not pass", file=sys.stderr)
        return 1
    failures = 0
    for relative, line in plants:
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, "kite")
            shutil.copytree(root, copy)
            with open(os.path.join(copy, relative), "a", encoding="utf-8") as handle:
                handle.write("\n" + line + "\n")
            if not check(copy):
                print(f"self-test: {line} in {relative} passed", file=sys.stderr)
                failures += 1
    print(f"self-test: {len(plants) - failures} of {len(plants)} planted includes caught")
    return 1 if failures else 0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_root = os.path.join(here, "..", "kite")
    if len(argv) > 2 and argv[1] == "--shared":
        faults = check_shared(argv[2])
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test(argv[2] if len(argv) > 2 else default_root)
    root = argv[1] if len(argv) > 1 else default_root
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
