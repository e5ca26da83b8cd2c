#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Draws the program's XPM images: the logo, the window icon and the six
signal-strength images. Run from this folder; it rewrites the .xpm files.

The logo and the icon are small antialiased drawings (a dot sending three
arcs of waves along a winding path). Their colour counts are fixed, so after
drawing, the rarest colours are merged into their nearest neighbours (or,
when a drawing has too few, background pixels get distinct near shades)
until the count is exact. The signal images are drawn from their geometry
alone: five bars on one baseline, each taller by two rows.
"""
import math

CODES = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-"


def clamp(v):
    return max(0, min(255, int(round(v))))


def blend(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def supersample(width, height, shade, n=4):
    """Averages n*n samples of shade(x, y) -> (r, g, b) per pixel."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = shade(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    for i in range(3):
                        acc[i] += c[i]
            row.append(tuple(clamp(v / (n * n)) for v in acc))
        rows.append(row)
    return rows


def exact_colours(rows, count, keep=()):
    """Merges or splits colours until exactly `count` distinct ones remain."""
    def histogram():
        h = {}
        for row in rows:
            for c in row:
                h[c] = h.get(c, 0) + 1
        return h

    h = histogram()
    while len(h) > count:
        rare = min((c for c in h if c not in keep), key=lambda c: (h[c], c))
        near = min((c for c in h if c != rare),
                   key=lambda c: (sum((c[i] - rare[i]) ** 2 for i in range(3)), c))
        for row in rows:
            for x, c in enumerate(row):
                if c == rare:
                    row[x] = near
        h[near] += h.pop(rare)
    step = 1
    while len(h) < count:
        # Give one pixel of the most common colour a new, nearby shade.
        common = max((c for c in h if c not in keep), key=lambda c: (h[c], c))
        if h[common] < 2:
            raise SystemExit("cannot split colours")
        y, x = next((y, x) for y, row in enumerate(rows) for x, c in enumerate(row) if c == common)
        new = common
        while new in h:
            new = (common[0], common[1], clamp(common[2] - step))
            step += 1
        rows[y][x] = new
        h[common] -= 1
        h[new] = 1
    return rows


def write_xpm(path, name, rows, transparent=None):
    colours = sorted({c for row in rows for c in row}, key=lambda c: (c is not None, c or (0, 0, 0)))
    codes = {}
    for i, c in enumerate(colours):
        codes[c] = CODES[i // len(CODES)] + CODES[i % len(CODES)]
    with open(path, "w") as out:
        out.write("/* XPM */\n")
        out.write("static const char* const %s[] = {\n" % name)
        out.write('"%d %d %d 2",\n' % (len(rows[0]), len(rows), len(colours)))
        for c in colours:
            colour = "None" if c is None else "#%02X%02X%02X" % c
            out.write('"%s c %s",\n' % (codes[c], colour))
        for i, row in enumerate(rows):
            out.write('"%s"%s\n' % ("".join(codes[c] for c in row), "," if i + 1 < len(rows) else ""))
        out.write("};\n")


def distance_to_arc(px, py, cx, cy, radius, start, end):
    angle = math.atan2(py - cy, px - cx)
    if start <= angle <= end:
        return abs(math.hypot(px - cx, py - cy) - radius)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, end)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def logo_shade(x, y):
    sky_top, sky_bottom = (255, 255, 255), (214, 232, 246)
    c = blend(sky_top, sky_bottom, y / 37.0)
    # A winding path from lower left to the right edge.
    path_y = 28 + 5 * math.sin((x - 10) / 14.0)
    d = abs(y - path_y)
    if d < 2.2 and x > 8:
        c = blend(c, blend((46, 120, 74), (120, 180, 90), x / 95.0), min(1.0, 2.2 - d))
    # The sender: a dot with three arcs opening to the upper right.
    cx, cy = 16.0, 20.0
    r = math.hypot(x - cx, y - cy)
    if r < 4.0:
        c = blend(c, (214, 86, 36), min(1.0, 4.0 - r))
    for i, radius in enumerate((9.0, 15.0, 21.0)):
        d = distance_to_arc(x, y, cx, cy, radius, -1.35, 0.25)
        if d < 1.4:
            tone = blend((30, 84, 160), (90, 160, 220), i / 2.0)
            c = blend(c, tone, min(1.0, 1.4 - d))
    # A row of small beacons along the far end of the path.
    for bx in (56, 70, 84):
        by = 28 + 5 * math.sin((bx - 10) / 14.0) - 7
        r = math.hypot(x - bx, y - by)
        if r < 2.6:
            c = blend(c, (230, 170, 40), min(1.0, 2.6 - r))
    return c


def icon_shade(x, y):
    cx, cy = 8.0, 8.0
    r = math.hypot(x - cx, y - cy)
    if r > 7.6:
        return None
    c = blend((90, 160, 220), (24, 70, 140), r / 7.6)
    # The same sender dot and one arc as in the logo.
    rd = math.hypot(x - 5.5, y - 10.5)
    if rd < 2.0:
        c = blend(c, (240, 120, 50), min(1.0, 2.0 - rd))
    d = distance_to_arc(x, y, 5.5, 10.5, 6.0, -1.45, 0.2)
    if d < 1.0:
        c = blend(c, (255, 255, 255), min(1.0, 1.0 - d))
    return c


def icon_rows():
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            inside = [icon_shade(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                      for sy in range(4) for sx in range(4)]
            hits = [c for c in inside if c is not None]
            if len(hits) < 8:
                row.append(None)
            else:
                row.append(tuple(clamp(sum(c[i] for c in hits) / len(hits)) for i in range(3)))
        rows.append(row)
    return rows


def signal_rows(level):
    """16 x 16, 1 char per pixel: '.' transparent, '#' outline, 'X' fill."""
    grid = [["." for _ in range(16)] for _ in range(16)]
    for bar in range(5):
        left, top = 3 * bar, 10 - 2 * bar
        for x in range(left, left + 4):
            grid[top][x] = "#"
        for y in range(top, 14):
            grid[y][left] = "#"
            grid[y][left + 3] = "#"
        if bar < level:
            for y in range(top + 1, 13):
                grid[y][left + 1] = grid[y][left + 2] = "X"
    for x in range(16):
        grid[13][x] = "#"
    return ["".join(r) for r in grid]


def write_signals(path):
    with open(path, "w") as out:
        out.write("/* XPM images of the signal strength, levels 0 to 5. */\n")
        for level in range(6):
            out.write("static const char* const signal_%d_xpm[] = {\n" % level)
            out.write('"16 16 3 1",\n". c None",\n"# c #808080",\n"X c #000000",\n')
            rows = signal_rows(level)
            for i, r in enumerate(rows):
                out.write('"%s"%s\n' % (r, "," if i + 1 < len(rows) else ""))
            out.write("};\n")


if __name__ == "__main__":
    logo = exact_colours(supersample(95, 37, logo_shade), 314)
    write_xpm("logo.xpm", "logo_xpm", logo)
    icon = icon_rows()
    icon = exact_colours(icon, 123, keep=(None,))
    write_xpm("icon.xpm", "icon_xpm", icon)
    write_signals("signal.xpm")
