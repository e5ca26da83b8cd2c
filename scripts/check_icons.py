#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the committed icons: the scalable SVG parses as SVG, and each PNG
named ID-SIZE.png is a PNG of SIZE by SIZE pixels, so the icon theme's
folder it is installed to tells the truth. Prints each fault, exits 1.

    check_icons.py ICON_DIR ID SIZE...
"""
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    if head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main(directory, app_id, sizes):
    faults = []
    svg = os.path.join(directory, app_id + ".svg")
    if ElementTree.parse(svg).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        faults.append(f"{svg}: not an SVG")
    for size in map(int, sizes):
        png = os.path.join(directory, f"{app_id}-{size}.png")
        if png_size(png) != (size, size):
            faults.append(f"{png}: {png_size(png)}, not {size}x{size}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
