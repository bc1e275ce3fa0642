#!/usr/bin/env python3
"""Draws the program's icon, tillo_zanto.ico beside this script: a receipt on a rounded square in
the theme's primary colour, at the sizes Windows asks for (16 to 48 pixels as bitmaps, 256 as PNG).
Only the standard library is used, so the icon can be drawn again anywhere:

    python3 host/resources/make_icon.py
"""

import os
import struct
import zlib

PRIMARY = (0x7C, 0x4D, 0xFF)
PAPER = (0xFF, 0xFF, 0xFF)
INK = (0x4A, 0x2D, 0xA8)
SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4  # per axis and pixel: edges are smoothed by coverage


def inside_rounded_square(x, y):
    """The background: a square with rounded corners over the unit square."""
    margin, radius = 0.04, 0.2
    lo, hi = margin + radius, 1.0 - margin - radius
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def inside_receipt(x, y):
    """The paper: a strip whose lower edge is torn in teeth."""
    left, right, top, bottom = 0.28, 0.72, 0.18, 0.80
    if not (left <= x <= right and top <= y):
        return False
    teeth = 5
    width = (right - left) / teeth
    phase = ((x - left) % width) / width
    edge = bottom - 0.06 * (1 - abs(2 * phase - 1))
    return y <= edge


def on_line(x, y):
    """The printed lines, the last one shorter: a total."""
    rows = ((0.32, 0.66), (0.44, 0.66), (0.56, 0.66), (0.68, 0.52))
    for row, end in rows:
        if 0.36 <= x <= end and row <= y <= row + 0.055:
            return True
    return False


def colour_at(x, y):
    if on_line(x, y):
        return INK + (255,)
    if inside_receipt(x, y):
        return PAPER + (255,)
    if inside_rounded_square(x, y):
        return PRIMARY + (255,)
    return (0, 0, 0, 0)


def draw(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    r, g, b, a = colour_at(x, y)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            count = SAMPLES * SAMPLES
            alpha = total[3] / count
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(total[i] / total[3]) for i in range(3)) + (round(alpha),))
        rows.append(row)
    return rows


def bitmap_image(size, rows):
    """A 32-bit DIB as an icon holds it: the height doubled for the mask, rows bottom up."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # every pixel drawn: alpha decides
    return header + pixels + mask


def png_image(size, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b''.join(b'\x00' + b''.join(bytes(pixel) for pixel in row) for row in rows)
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def icon_file():
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png_image(size, rows) if size >= 256 else bitmap_image(size, rows)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, image in images:
        side = 0 if size >= 256 else size
        directory += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + data


if __name__ == '__main__':
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'tillo_zanto.ico')
    with open(target, 'wb') as out:
        out.write(icon_file())
