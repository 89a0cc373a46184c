#!/usr/bin/env python3
"""Draws the Win32 front-end's pictures: the program icon (a printer with a
network mark; 16, 32 and 48 pixels at 8 and 32 bits) and the notice window's
19 x 17 printer bitmap. Writes ui/win32/res/Tessary.ico and Printer.bmp.
Standard library only; run it again after changing a picture."""

import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "ui", "win32", "res")

# Notice window picture: background (transparent on screen), outline, sheet, bars.
MAGENTA, OUTLINE, SHEET, BAR = (0xE5, 0x17, 0x87), (0x3E, 0x75, 0x84), (0xFF, 0xFF, 0xFF), (0xA3, 0xC3, 0xCA)
PRINTER = [
    "....ooooooooooo....",
    "....owwwwwwwwwo....",
    "....owbbbbbbbwo....",
    "....owwwwwwwwwo....",
    "....owbbbbbbbwo....",
    "....owwwwwwwwwo....",
    "....owbbbbbwwwo....",
    "ooooowwwwwwwwwooooo",
    "o.................o",
    "o.................o",
    "o.................o",
    "o..........bbbbb..o",
    "o.................o",
    "o.................o",
    "ooooooooooooooooooo",
    ".o...............o.",
    ".ooo...........ooo.",
]
PRINTER_COLOURS = {".": MAGENTA, "o": OUTLINE, "w": SHEET, "b": BAR}


def bmp24(rows, colours):
    """An uncompressed bottom-up 24-bit BMP file."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for ch in row:
            r, g, b = colours[ch]
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + pixels


# Program icon, drawn on a 48 x 48 plane as filled shapes, back to front.
ICON_OUTLINE = (0x2C, 0x5A, 0x66, 255)
ICON_BODY = (0xA3, 0xC3, 0xCA, 255)
ICON_BODY_DARK = (0x6E, 0x9A, 0xA6, 255)
ICON_SHEET = (0xFF, 0xFF, 0xFF, 255)
ICON_BAR = (0x8F, 0xB2, 0xBB, 255)
ICON_NET = (0x1F, 0x8A, 0x4C, 255)
ICON_NET_LIGHT = (0xFF, 0xFF, 0xFF, 255)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def framed(x0, y0, x1, y1, t, fill):
    return [(rect(x0, y0, x1, y1), ICON_OUTLINE), (rect(x0 + t, y0 + t, x1 - t, y1 - t), fill)]


SHAPES = (
    framed(13, 2, 35, 22, 2, ICON_SHEET)
    + [(rect(17, 7, 31, 9), ICON_BAR), (rect(17, 11, 31, 13), ICON_BAR), (rect(17, 15, 27, 17), ICON_BAR)]
    + framed(3, 18, 45, 38, 2.5, ICON_BODY)
    + [(rect(5.5, 31, 42.5, 35.5), ICON_BODY_DARK)]
    + framed(11, 33, 37, 44, 2, ICON_SHEET)
    + [(rect(33, 23, 39, 26), ICON_NET)]
    # network mark: a disc holding one node joined to two below it
    + [(circle(36, 36, 11.5), ICON_NET_LIGHT), (circle(36, 36, 10), ICON_NET)]
    + [(rect(33, 28.5, 39, 32.5), ICON_NET_LIGHT), (rect(35.2, 32, 36.8, 35.5), ICON_NET_LIGHT),
       (rect(30.7, 34.7, 41.3, 36.3), ICON_NET_LIGHT), (rect(30.7, 35, 32.3, 38.5), ICON_NET_LIGHT),
       (rect(39.7, 35, 41.3, 38.5), ICON_NET_LIGHT), (rect(28.5, 38, 34.5, 42), ICON_NET_LIGHT),
       (rect(37.5, 38, 43.5, 42), ICON_NET_LIGHT)]
)


def colour_at(x, y):
    colour = (0, 0, 0, 0)
    for inside, c in SHAPES:
        if inside(x, y):
            colour = c
    return colour


def render(size, samples):
    """RGBA rows, each pixel averaged over samples x samples points."""
    scale = 48.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (samples * samples)
            if acc[3]:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def and_mask(rows):
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return mask


def dib32(rows):
    size = len(rows)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + pixels + and_mask(rows)


def dib8(rows, palette):
    size = len(rows)
    index = {c: i for i, c in enumerate(palette)}
    stride = (size + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(index[(r, g, b)] if a >= 128 else 0 for r, g, b, a in row)
        pixels += line + bytes(stride - len(line))
    colours = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        colours += bytes((b, g, r, 0))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    return header + colours + pixels + and_mask(rows)


def icon(sizes):
    images = []
    flat_colours = [(0, 0, 0)] + sorted({c[:3] for _, c in SHAPES})
    for size in sizes:
        images.append((size, 8, dib8(render(size, 1), flat_colours)))
    for size in sizes:
        images.append((size, 32, dib32(render(size, 4))))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = bytearray()
    for size, bits, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(image), offset)
        offset += len(image)
        data += image
    return directory + data


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "Printer.bmp"), "wb") as f:
        f.write(bmp24(PRINTER, PRINTER_COLOURS))
    with open(os.path.join(OUT, "Tessary.ico"), "wb") as f:
        f.write(icon([48, 32, 16]))


if __name__ == "__main__":
    main()
