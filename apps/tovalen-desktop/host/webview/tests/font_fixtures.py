"""TrueType fonts of a chosen size, written from nothing but the standard library: a font of
`glyphs` outlines of `points` points each, mapping the characters from U+20000 on to them, so
that a web font of 10 MB or 60 MB is a real font the web view parses and uses."""
import array
import struct
import sys

FIRST_CHAR = 0x20000
UNITS = 1000


def _table_checksum(data):
    words = array.array("I", data + b"\0" * (-len(data) % 4))
    if sys.byteorder == "little":
        words.byteswap()
    return sum(words) & 0xFFFFFFFF


def _glyph(points):
    """One closed contour of `points` on-curve points round a square, coordinates as 16-bit deltas."""
    xs, ys = [], []
    for i in range(points):
        side, step = divmod(i * 4, points)
        t = step * 800 // points
        xs.append([100 + t, 900, 900 - t, 100][side])
        ys.append([100, 100 + t, 900, 900 - t][side])
    dx = [xs[0]] + [b - a for a, b in zip(xs, xs[1:])]
    dy = [ys[0]] + [b - a for a, b in zip(ys, ys[1:])]
    data = struct.pack(">hhhhhH", 1, 100, 100, 900, 900, points - 1) + struct.pack(">H", 0)
    data += b"\x01" * points + struct.pack(f">{points}h", *dx) + struct.pack(f">{points}h", *dy)
    return data + b"\0" * (len(data) % 2)


def font_bytes(glyphs, points=190, family="Tovalen Test"):
    """A TrueType font of `glyphs` glyphs (the first one empty) of `points` points each: about
    5 × `points` bytes a glyph."""
    outline = _glyph(points)
    glyf = outline * (glyphs - 1)
    loca = struct.pack(f">{glyphs + 1}I", 0, *range(0, len(glyf) + 1, len(outline)))
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS, 0, 0,
                       100, 100, 900, 900, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 880, -120, 0, UNITS, 0, 100, 100, 900, 1, 0, 0, 0, 0, 0, 0, 1)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, glyphs, points, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">Hh", UNITS, 0) + struct.pack(f">{glyphs - 1}h", *([100] * (glyphs - 1)))
    group = struct.pack(">III", FIRST_CHAR, FIRST_CHAR + glyphs - 2, 1)
    subtable = struct.pack(">HHIII", 12, 0, 16 + len(group), 0, 1) + group
    cmap = struct.pack(">HHHHI", 0, 1, 3, 10, 12) + subtable
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 4, UNITS, 400, 5, 0, 650, 600, 0, 75, 650, 600, 0, 350, 50, 250, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0x00000001, 0) + b"TVLN" + struct.pack(">HHH", 0x40, 0x20, 0xFFFF)
    os2 += struct.pack(">hhhHH", 880, -120, 0, 880, 120) + struct.pack(">II", 1, 0) + struct.pack(">hhHHH", 500, 700, 0, 32, 0)
    names = [(1, family), (2, "Regular"), (4, family), (6, family.replace(" ", "-"))]
    strings = [text.encode("utf-16-be") for _, text in names]
    records, offset = b"", 0
    for (name_id, _), encoded in zip(names, strings):
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), offset)
        offset += len(encoded)
    name = struct.pack(">HHH", 0, len(names), 6 + 12 * len(names)) + records + b"".join(strings)
    post = struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"name": name, b"post": post}
    count = len(tables)
    power = 1 << (count.bit_length() - 1)
    directory = struct.pack(">IHHHH", 0x00010000, count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    offset = 12 + 16 * count
    body = b""
    for tag, data in sorted(tables.items()):
        directory += struct.pack(">4sIII", tag, _table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + body


def font_of_size(size, points=190):
    """A font of about `size` bytes (at most 65,535 glyphs: past that, more points a glyph)."""
    glyph = len(_glyph(points))
    glyphs = size // glyph
    if glyphs > 65535:
        return font_of_size(size, points * glyphs // 65535 + 1)
    return font_bytes(max(glyphs, 2), points)


def text_of(count):
    """`count` characters the font draws, from its first on."""
    return "".join(chr(FIRST_CHAR + i) for i in range(count))
