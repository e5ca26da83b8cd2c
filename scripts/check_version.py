#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks that every file that repeats the project's version says the one
that CMake's project() sets: both manual pages (their header line and any
"Wayfarerlink Connect X.Y" they quote), the AppStream metainfo's newest
release and the release tag in its addresses, and debian/changelog's first entry when there is a debian/ folder.
Prints each mismatch and exits 1 when there is one.

    check_version.py SOURCE_DIR VERSION DATE
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

MAN_PAGES = ["doc/WayfarerlinkConnect.1", "doc/kitectl.1"]
METAINFO = "data/io.github.wayfarerlink.Connect.metainfo.xml"
CHANGELOG = "debian/changelog"
# .TH NAME SECTION "DATE" "SOURCE" "MANUAL"
TITLE = re.compile(r'^\.TH\s+\S+\s+\d+\s+"([^"]*)"\s+"([^"]*)"')
QUOTED = re.compile(r"Wayfarerlink Connect (\d+(?:\.\d+)+)")
TAG = re.compile(r"/v(\d+(?:\.\d+)+)/")
# package (upstream[-revision]) distribution; urgency=...
ENTRY = re.compile(r"^\S+ \(([^)-]+)(?:-[^)]*)?\) ")


def man_page_faults(path, version, date):
    faults = []
    with open(path, encoding="utf-8") as handle:
        lines = handle.read().splitlines()
    titles = [TITLE.match(line) for line in lines if line.startswith(".TH")]
    if len(titles) != 1 or titles[0] is None:
        return [f"{path}: no single .TH line"]
    if titles[0].group(1) != date:
        faults.append(f"{path}: date {titles[0].group(1)!r}, not {date!r}")
    if titles[0].group(2) != f"Wayfarerlink Connect {version}":
        faults.append(f"{path}: header says {titles[0].group(2)!r}")
    for number, line in enumerate(lines, 1):
        for found in QUOTED.findall(line):
            if found != version:
                faults.append(f"{path}:{number}: version {found}")
    return faults


def metainfo_faults(path, version, date):
    releases = ElementTree.parse(path).getroot().findall("releases/release")
    if not releases:
        return [f"{path}: no release"]
    newest = releases[0]
    faults = []
    # Screenshots are addressed by the release's tag.
    with open(path, encoding="utf-8") as handle:
        for tag in TAG.findall(handle.read()):
            if tag != version:
                faults.append(f"{path}: a URL names release v{tag}")
    if newest.get("version") != version:
        faults.append(f"{path}: newest release {newest.get('version')!r}")
    if newest.get("date") != date:
        faults.append(f"{path}: newest release dated {newest.get('date')!r}")
    return faults


def changelog_faults(path, version):
    with open(path, encoding="utf-8") as handle:
        first = handle.readline()
    match = ENTRY.match(first)
    if match is None:
        return [f"{path}: first line is no entry: {first.strip()!r}"]
    if match.group(1) != version:
        return [f"{path}: first entry is {match.group(1)!r}"]
    return []


def main(source, version, date):
    faults = []
    for page in MAN_PAGES:
        faults += man_page_faults(os.path.join(source, page), version, date)
    faults += metainfo_faults(os.path.join(source, METAINFO), version, date)
    changelog = os.path.join(source, CHANGELOG)
    if os.path.exists(changelog):
        faults += changelog_faults(changelog, version)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
