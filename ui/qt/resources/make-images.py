#!/usr/bin/env python3
"""Draws Tessary's pictures: the tray/program icon (a printer with a network
mark) at 16, 32 and 48 px, and the notice window's 19 x 17 printer bitmap as a
24-bit BMP. The icon is written twice: as PNG for the desktop's icon theme and
as raw RGBA bytes, which the program turns into images without loading Qt's
image format plugins at start-up. Standard library only; run it from this
folder to rewrite the files, which are committed."""
import struct
import zlib

OUTLINE = (0x3E, 0x75, 0x84)
WHITE = (0xFF, 0xFF, 0xFF)
BAR = (0xA3, 0xC3, 0xCA)
MAGENTA = (0xE5, 0x17, 0x87)

# The notice picture. '.' is the transparent magenta background, which also
# fills the inside of the printer body.
PRINTER = [
    "....ooooooooooo....",
    "....owwwwwwwwwo....",
    "....owbbbbbbbwo....",
    "....owwwwwwwwwo....",
    "....owbbbbbbbwo....",
    "....owwwwwwwwwo....",
    "....owbbbbbwwwo....",
    ".ooooowwwwwwwwoooo.",
    ".o..ooooooooooo..o.",
    ".o...............o.",
    ".o...............o.",
    ".o...............o.",
    ".o..bbbbbbbbbbb..o.",
    ".o...............o.",
    ".o...............o.",
    ".ooooooooooooooooo.",
    "..oo...........oo..",
]
PALETTE = {".": MAGENTA, "o": OUTLINE, "w": WHITE, "b": BAR}


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    assert all(len(r) == width for r in rows)
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for ch in row:
            r, g, b = PALETTE[ch]
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_png(path, size, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


# The icon as shapes on a 48-unit square, painted in order.
BODY = (0x3E, 0x75, 0x84)
BODY_TOP = (0x5E, 0x98, 0xA8)
SLOT = (0x1F, 0x3D, 0x45)
BADGE = (0x2A, 0x8C, 0x4A)
BADGE_RIM = (0xFF, 0xFF, 0xFF)


def icon_shapes(px):
    # Strokes never thinner than about one pixel of the target size.
    def w(units):
        return max(units, 48.0 / px * 1.1)

    return [
        ("rrect", (13, 3, 35, 24, 1.5), OUTLINE),       # sheet outline
        ("rrect", (13 + w(1.5), 3 + w(1.5), 35 - w(1.5), 24, 0.5), WHITE),
        ("rect", (17, 8, 31, 8 + w(2)), BAR),
        ("rect", (17, 12.5, 31, 12.5 + w(2)), BAR),
        ("rect", (17, 17, 27, 17 + w(2)), BAR),
        ("rrect", (3, 18, 45, 38, 4), BODY),             # printer body
        ("rrect", (3, 18, 45, 25, 4), BODY_TOP),
        ("rect", (3, 22, 45, 25), BODY_TOP),
        ("rect", (10, 29, 38, 29 + w(3)), BAR),          # front bar
        ("rect", (7, 38, 13, 41), SLOT),                 # feet
        ("rect", (35, 38, 41, 41), SLOT),
        ("circle", (35, 35, 13), BADGE_RIM),             # network badge
        ("circle", (35, 35, 11.5), BADGE),
        ("rect", (35 - w(2) / 2, 30, 35 + w(2) / 2, 34), WHITE),
        ("rect", (29.5 - w(2) / 2, 34 - w(2) / 2, 40.5 + w(2) / 2, 34 + w(2) / 2), WHITE),
        ("rect", (29.5 - w(2) / 2, 34, 29.5 + w(2) / 2, 38), WHITE),
        ("rect", (40.5 - w(2) / 2, 34, 40.5 + w(2) / 2, 38), WHITE),
        ("rect", (32, 25, 38, 30.5), WHITE),             # three linked nodes
        ("rect", (26.5, 37.5, 32.5, 43), WHITE),
        ("rect", (37.5, 37.5, 43.5, 43), WHITE),
    ]


def covers(kind, a, x, y):
    if kind == "rect":
        x0, y0, x1, y1 = a
        return x0 <= x < x1 and y0 <= y < y1
    if kind == "rrect":
        x0, y0, x1, y1, r = a
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "circle":
        cx, cy, r = a
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "line":
        x0, y0, x1, y1, width = a
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= (width / 2) ** 2
    raise ValueError(kind)


def render_icon(px, samples=6):
    shapes = icon_shapes(px)
    scale = 48.0 / px
    out = []
    for y in range(px):
        for x in range(px):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    ux = (x + (sx + 0.5) / samples) * scale
                    uy = (y + (sy + 0.5) / samples) * scale
                    colour = None
                    for kind, args, c in shapes:
                        if covers(kind, args, ux, uy):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = samples * samples
            if a:
                out += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
            else:
                out += [0, 0, 0, 0]
    return out


if __name__ == "__main__":
    write_bmp("printer.bmp", PRINTER)
    for size in (16, 32, 48):
        rgba = render_icon(size)
        write_png(f"tessary-{size}.png", size, rgba)
        with open(f"tessary-{size}.rgba", "wb") as f:
            f.write(bytes(rgba))
