#!/usr/bin/python3
"""Draws the product's mark and writes the icon set beside this script.

The mark: a bold red "T" (the header's red-400, #f87171) on a dark rounded square (the page's
background, #0f1115). Its geometry below, on a grid of 32 units, is the one source of every
file; each size is drawn from it with 8 × 8 samples per pixel, so edges are smooth at any size
and the 32 × 32 icon sits exactly on its pixel grid.

    python3 make_icons.py            writes 32x32.png, 128x128.png, 128x128@2x.png (256 × 256
                                     pixels at double density), icon.icns and icon.ico
Only the standard library is used; the output is the same bytes on every run.
"""
import os
import struct
import zlib

GRID = 32
BACKGROUND = (0x0F, 0x11, 0x15)
MARK = (0xF8, 0x71, 0x71)
SQUARE = (1, 1, 31, 31)  # the rounded square, left top right bottom
CORNER = 6                # its corner radius
T_SHAPE = ((7, 7, 25, 12), (13, 7, 19, 25))  # the bar and the stem
SAMPLES = 8


def in_square(x, y):
    left, top, right, bottom = SQUARE
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + CORNER), right - CORNER)
    cy = min(max(y, top + CORNER), bottom - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def in_mark(x, y):
    return any(l <= x < r and t <= y < b for l, t, r, b in T_SHAPE)


def render(size):
    """Straight (not premultiplied) RGBA rows of the mark at size × size pixels."""
    scale = GRID / size
    step = scale / SAMPLES
    offsets = [(i + 0.5) * step for i in range(SAMPLES)]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            square = mark = 0
            for oy in offsets:
                y = py * scale + oy
                for ox in offsets:
                    x = px * scale + ox
                    if in_square(x, y):
                        square += 1
                        mark += in_mark(x, y)
            total = SAMPLES * SAMPLES
            if square == 0:
                row += b"\0\0\0\0"
                continue
            t = mark / square  # the mark lies inside the square: blend within it
            rgb = [round(b + (m - b) * t) for b, m in zip(BACKGROUND, MARK)]
            row += bytes(rgb + [round(255 * square / total)])
        rows.append(bytes(row))
    return rows


def png(rows, pixels_per_metre=None):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    density = b""
    if pixels_per_metre:
        density = chunk(b"pHYs", struct.pack(">IIB", pixels_per_metre, pixels_per_metre, 1))
    data = zlib.compress(b"".join(b"\0" + r for r in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + density + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def icns(pngs):
    # PNG-carrying element types by pixel size (16@2x and 32@2x share the 32 and 64 images).
    kinds = [(b"icp4", 16), (b"icp5", 32), (b"ic11", 32), (b"icp6", 64), (b"ic12", 64),
             (b"ic07", 128), (b"ic08", 256), (b"ic13", 256)]
    body = b"".join(kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size] for kind, size in kinds)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def ico(pngs, sizes):
    entries, images = b"", b""
    offset = 6 + 16 * len(sizes)
    for size in sizes:
        data = pngs[size]
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    return struct.pack("<HHH", 0, 1, len(sizes)) + entries + images


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    sizes = (16, 24, 32, 48, 64, 128, 256)
    rows = {size: render(size) for size in sizes}
    pngs = {size: png(rows[size]) for size in sizes}
    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": png(rows[256], pixels_per_metre=5669),  # 144 dots per inch
        "icon.icns": icns(pngs),
        "icon.ico": ico(pngs, (16, 24, 32, 48, 64, 256)),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
