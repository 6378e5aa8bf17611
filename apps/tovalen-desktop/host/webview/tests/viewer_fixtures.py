"""Test files for the viewers, written without any document library except python-docx and
openpyxl: PDF, slide packages, archives, Photoshop documents, models and drawings are written
byte by byte here. Nothing is downloaded."""
import io
import json
import math
import struct
import zipfile
import zlib


# ---- PDF ----------------------------------------------------------------------------------

def write_pdf(path, pages):
    """`pages`: (width, height, rotate, marker_x) per page, in points. Each page fills a 20 × 20
    black square at (marker_x, 700) and says its number, so a test can see which page is drawn."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    kids = []
    number = 4
    for i, (width, height, rotate, marker_x) in enumerate(pages):
        page, content = number, number + 1
        number += 2
        kids.append(page)
        stream = (f"0 g {marker_x} {height - 142} 20 20 re f "
                  f"BT /F1 24 Tf 72 {height - 200} Td (Page {i + 1}) Tj ET").encode()
        objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream)
        objects[page] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] /Rotate {rotate} "
                         f"/Resources << /Font << /F1 3 0 R >> >> /Contents {content} 0 R >>").encode()
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{k} 0 R" for k in kids), len(kids))).encode()
    write_pdf_objects(path, objects)


def write_pdf_objects(path, objects):
    """A PDF of the numbered objects (1 the catalog), with its cross-reference table."""
    out = io.BytesIO()
    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objects):
        offsets[n] = out.tell()
        out.write(b"%d 0 obj\n%s\nendobj\n" % (n, objects[n]))
    xref = out.tell()
    count = max(objects) + 1
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
    for n in range(1, count):
        out.write(b"%010d 00000 n \n" % offsets[n])
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))
    with open(path, "wb") as f:
        f.write(out.getvalue())


# The Chinese line of write_cjk_pdf: its text, font size and baseline (points from the left and
# the bottom of a 400 × 200 page).
CJK_LINE = ("中文字体测试", 36, 40, 80)


def write_cjk_pdf(path):
    """One 400 × 200 page with a Latin line in Helvetica and CJK_LINE in STSong-Light under the
    UniGB-UCS2-H encoding, the font not embedded, as reportlab and many office programs write
    Chinese: a reader needs the encoding's character map and a system font to show it."""
    text, size, x, y = CJK_LINE
    stream = (f"BT /F1 18 Tf 40 150 Td (Latin line) Tj ET "
              f"BT /F2 {size} Tf {x} {y} Td <{text.encode('utf-16-be').hex().upper()}> Tj ET").encode()
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] "
           b"/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 8 0 R >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        5: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [6 0 R] >>",
        6: b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
           b"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
        7: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
           b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
        8: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
    }
    write_pdf_objects(path, objects)


def pdf_marker_x(page_number):
    return 40 + (page_number % 20) * 25


# ---- raw zip writing (for archives whose entries repeat one compressed blob) ---------------

def deflated_zeros(size):
    """Raw deflate of `size` zero bytes and their CRC-32. One mebibyte is compressed once and
    ended with a full flush, which byte-aligns it and makes it depend on nothing before it, so
    the same bytes repeated are a valid stream; an empty final block closes it."""
    block = bytes(1 << 20)
    squeeze = zlib.compressobj(9, zlib.DEFLATED, -15)
    piece = squeeze.compress(block) + squeeze.flush(zlib.Z_FULL_FLUSH)
    whole, rest = divmod(size, len(block))
    tail = zlib.compressobj(9, zlib.DEFLATED, -15)
    ending = tail.compress(bytes(rest)) + tail.flush()
    crc = 0
    block_crc = zlib.crc32(block)
    for _ in range(whole):
        crc = zlib.crc32(block, crc) if crc else block_crc
    crc = zlib.crc32(bytes(rest), crc)
    assert zlib.decompress(piece * 2 + ending, -15) == bytes(2 * len(block) + rest)
    return piece * whole + ending, crc


def write_raw_zip(path, entries):
    """`entries`: (name, method, data, crc, size) with `data` already compressed."""
    out = io.BytesIO()
    directory = []
    for name, method, data, crc, size in entries:
        encoded = name.encode()
        offset = out.tell()
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0x800, method, 0, 0, crc, len(data), size,
                              len(encoded), 0) + encoded + data)
        directory.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0x800, method, 0, 0, crc,
                                     len(data), size, len(encoded), 0, 0, 0, 0, 0, offset) + encoded)
    start = out.tell()
    directory = b"".join(directory)
    out.write(directory + directory_end(len(entries), len(directory), start))
    with open(path, "wb") as f:
        f.write(out.getvalue())


def directory_end(count, size, start):
    """The end of a central directory of `count` records, `size` bytes at `start`: with a zip64
    record and its locator first when the count does not fit the classic record."""
    end = b""
    if count > 0xfffe:
        zip64_end = start + size
        end += struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count, count, size, start)
        end += struct.pack("<IIQI", 0x07064b50, 0, zip64_end, 1)
        count = 0xffff
    return end + struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, count, count, size, start, 0)


def write_bomb_package(path, parts, bomb_name, bomb_size):
    """A zip of small `parts` (name → bytes, stored) and one entry of `bomb_size` zeros."""
    entries = [(name, 0, data, zlib.crc32(data), len(data)) for name, data in parts.items()]
    blob, crc = deflated_zeros(bomb_size)
    entries.append((bomb_name, 8, blob, crc, bomb_size))
    write_raw_zip(path, entries)


def write_zip_bomb(path, copies=4, size=1 << 30):
    """A few megabytes that inflate to `copies` GiB: one small file, then the zeros."""
    blob, crc = deflated_zeros(size)
    entries = [("readme.txt", 0, b"hello", zlib.crc32(b"hello"), 5)]
    entries += [(f"zeros-{i + 1}.bin", 8, blob, crc, size) for i in range(copies)]
    write_raw_zip(path, entries)


# ---- Office ------------------------------------------------------------------------------

def write_docx(path, paragraphs=(), link_targets=()):
    """A heading, the paragraphs, a table and one hyperlink per target (javascript:, file:...)."""
    import docx
    from docx.opc.constants import RELATIONSHIP_TYPE
    from docx.oxml.shared import OxmlElement, qn

    document = docx.Document()
    document.add_heading("标题 Title", level=1)
    for text in paragraphs:
        document.add_paragraph(text)
    table = document.add_table(rows=1, cols=2)
    table.cell(0, 0).text, table.cell(0, 1).text = "左", "右"
    for target in link_targets:
        paragraph = document.add_paragraph("link: ")
        rid = paragraph.part.relate_to(target, RELATIONSHIP_TYPE.HYPERLINK, is_external=True)
        link = OxmlElement("w:hyperlink")
        link.set(qn("r:id"), rid)
        run = OxmlElement("w:r")
        text = OxmlElement("w:t")
        text.text = target
        run.append(text)
        link.append(run)
        paragraph._p.append(link)
    document.save(path)


def write_xlsx(path, sheets):
    """`sheets`: name → list of rows."""
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    for name, rows in sheets.items():
        sheet = book.create_sheet(name)
        for row in rows:
            sheet.append(row)
    book.save(path)


def write_pptx(path, slides):
    """`slides`: part number → list of text runs (XML-escaped already)."""
    body = lambda runs: ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld xmlns:a=\"a\" xmlns:p=\"p\"><p:cSld><p:spTree>"
                         + "".join(f"<p:sp><p:txBody><a:p><a:r><a:t>{r}</a:t></a:r></a:p></p:txBody></p:sp>" for r in runs)
                         + "</p:spTree></p:cSld></p:sld>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        for number, runs in slides.items():
            z.writestr(f"ppt/slides/slide{number}.xml", body(runs))
        z.writestr("ppt/media/image1.png", b"\x89PNG" + bytes(100))


# ---- Photoshop ---------------------------------------------------------------------------

def _pascal(name, pad):
    data = name.encode("latin-1")
    data = bytes([len(data)]) + data
    while len(data) % pad:
        data += b"\0"
    return data


def _psd_layer(name, rect, colour, hidden=False, divider=None):
    """One layer record and its channel data (raw, 3 colour channels and alpha)."""
    top, left, bottom, right = rect
    w, h = right - left, bottom - top
    channels = []
    for value in (*colour, 255):
        channels.append(struct.pack(">H", 0) + bytes([value]) * (w * h))
    extra = _pascal(name, 4)
    if divider is not None:
        block = struct.pack(">I", divider)
        extra += b"8BIMlsct" + struct.pack(">I", len(block)) + block
    extra_data = struct.pack(">I", 0) + struct.pack(">I", 0) + extra  # no mask, no blending ranges
    ids = (0, 1, 2, -1)
    record = struct.pack(">iiiiH", top, left, bottom, right, 4)
    for cid, data in zip(ids, channels):
        record += struct.pack(">hI", cid, len(data))
    record += b"8BIMnorm" + struct.pack(">BBBB", 255, 0, 0x02 if hidden else 0, 0)
    record += struct.pack(">I", len(extra_data)) + extra_data
    return record, b"".join(channels)


def write_psd(path, width, height, layers, truncate=False):
    """`layers` bottom-most first: (name, rect, colour, hidden, divider); divider 1 opens a group
    (the group's own record, above its members), 3 closes it (below its members)."""
    header = b"8BPS" + struct.pack(">HxxxxxxHIIHH", 1, 3, height, width, 8, 3)
    out = header + struct.pack(">I", 0) + struct.pack(">I", 0)  # no colour data, no resources
    if truncate:
        with open(path, "wb") as f:
            f.write(out + struct.pack(">I", 0) + struct.pack(">H", 0))
        return
    records, data = b"", b""
    for name, rect, colour, hidden, divider in layers:
        r, d = _psd_layer(name, rect, colour, hidden, divider)
        records += r
        data += d
    info = struct.pack(">h", len(layers)) + records + data
    if len(info) % 2:
        info += b"\0"
    layer_info = struct.pack(">I", len(info)) + info
    section = layer_info + struct.pack(">I", 0)  # no global mask
    composite = struct.pack(">H", 0) + bytes([200]) * (width * height) + bytes([120]) * (width * height) + bytes([40]) * (width * height)
    with open(path, "wb") as f:
        f.write(out + struct.pack(">I", len(section)) + section + composite)


# ---- models and drawings -----------------------------------------------------------------

def write_stl_cube(path, side=10.0):
    h = side / 2
    corners = [(x, y, z) for x in (-h, h) for y in (-h, h) for z in (-h, h)]
    faces = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1),
             (2, 3, 7), (2, 7, 6), (0, 2, 6), (0, 6, 4), (1, 5, 7), (1, 7, 3)]
    lines = ["solid cube"]
    for a, b, c in faces:
        lines += ["facet normal 0 0 0", "outer loop"]
        lines += [f"vertex {corners[i][0]} {corners[i][1]} {corners[i][2]}" for i in (a, b, c)]
        lines += ["endloop", "endfacet"]
    lines.append("endsolid cube")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def _write_glb(path, gltf, binary):
    """A GLB: the header, then the JSON and its one buffer as chunks, each padded to 4 bytes."""
    text = json.dumps(gltf).encode()
    text += b" " * (-len(text) % 4)
    binary += bytes(-len(binary) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


class _GlbBuffer:
    """The one buffer of a GLB, its views and accessors as they are added."""

    def __init__(self):
        self.data, self.views, self.accessors = bytearray(), [], []

    def view(self, data, **extra):
        self.data += bytes(-len(self.data) % 4)
        self.views.append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(data), **extra})
        self.data += data
        return len(self.views) - 1

    def accessor(self, data, component, count, kind, **extra):
        self.accessors.append({"bufferView": self.view(data), "componentType": component, "count": count, "type": kind, **extra})
        return len(self.accessors) - 1

    def write(self, path, gltf):
        gltf.update({"asset": {"version": "2.0"}, "scene": 0, "accessors": self.accessors, "bufferViews": self.views,
                     "buffers": [{"byteLength": len(self.data)}]})
        _write_glb(path, gltf, bytes(self.data))


def write_glb_triangle(path):
    buffer = _GlbBuffer()
    buffer.accessor(struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0), 5126, 3, "VEC3", min=[0, 0, 0], max=[1, 1, 0])
    buffer.write(path, {"scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})


def halves_png(side=64):
    """A `side` × `side` PNG whose top half is red and bottom half blue: which way up it is drawn shows."""
    rows = [b"\0" + (b"\xff\0\0" if y < side // 2 else b"\0\0\xff") * side for y in range(side)]
    chunks = ((b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)), (b"IDAT", zlib.compress(b"".join(rows))), (b"IEND", b""))
    return b"\x89PNG\r\n\x1a\n" + b"".join(struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
                                         for kind, data in chunks)


def _textured_material(buffer):
    """The material list of a rough, non-metallic surface coloured by the halves picture, kept in `buffer`."""
    picture = buffer.view(halves_png())
    return {"materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0, "roughnessFactor": 1}}],
            "textures": [{"source": 0}], "images": [{"bufferView": picture, "mimeType": "image/png"}]}


def write_glb_textured(path):
    """A 2 × 2 square in the z = 0 plane facing +z, the halves picture on it with its top row
    along y = 2 (a glTF picture's first row is at texture v = 0): red above, blue below."""
    buffer = _GlbBuffer()
    position = buffer.accessor(struct.pack("<12f", 0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0), 5126, 4, "VEC3", min=[0, 0, 0], max=[2, 2, 0])
    normal = buffer.accessor(struct.pack("<12f", *(0, 0, 1) * 4), 5126, 4, "VEC3")
    uv = buffer.accessor(struct.pack("<8f", 0, 1, 1, 1, 1, 0, 0, 0), 5126, 4, "VEC2")
    index = buffer.accessor(struct.pack("<6H", 0, 1, 2, 0, 2, 3), 5123, 6, "SCALAR")
    gltf = {"scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": position, "NORMAL": normal, "TEXCOORD_0": uv},
                                        "indices": index, "material": 0}]}], **_textured_material(buffer)}
    buffer.write(path, gltf)


def write_glb_grid(path, side=700):
    """A scanned surface as a GLB: the OBJ scan's `side` × `side` rolling height field with its
    normals and texture places, two triangles per cell, the halves picture on it (700: 490,000
    vertices, 977,202 triangles, about 27 MB)."""
    import array
    step = 0.1
    positions, normals, uvs = array.array("f"), array.array("f"), array.array("f")
    for y in range(side):
        for x in range(side):
            positions.extend((x * step, y * step, 3 * math.sin(x / 40) * math.cos(y / 40)))
            dx, dy = 3 / 40 * math.cos(x / 40) * math.cos(y / 40) / step, -3 / 40 * math.sin(x / 40) * math.sin(y / 40) / step
            length = math.sqrt(dx * dx + dy * dy + 1)
            normals.extend((-dx * step / length, -dy * step / length, 1 / length))
            uvs.extend((x / (side - 1), 1 - y / (side - 1)))
    indices = array.array("I")
    for y in range(side - 1):
        for a in range(y * side, y * side + side - 1):
            indices.extend((a, a + 1, a + side + 1, a, a + side + 1, a + side))
    buffer = _GlbBuffer()
    count = side * side
    top = 3.0
    position = buffer.accessor(positions.tobytes(), 5126, count, "VEC3", min=[0, 0, -top], max=[(side - 1) * step, (side - 1) * step, top])
    normal = buffer.accessor(normals.tobytes(), 5126, count, "VEC3")
    uv = buffer.accessor(uvs.tobytes(), 5126, count, "VEC2")
    index = buffer.accessor(indices.tobytes(), 5125, len(indices), "SCALAR")
    gltf = {"scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": position, "NORMAL": normal, "TEXCOORD_0": uv},
                                        "indices": index, "material": 0}]}], **_textured_material(buffer)}
    buffer.write(path, gltf)


def write_obj_scan(path, side=700):
    """A scanned surface as a plain OBJ: a `side` × `side` grid of vertices over a gently rolling
    height field, one quad per cell (700: 490,000 vertices, 977,202 triangles, about 30 MB)."""
    with open(path, "w") as f:
        f.write("# scan\n")
        step = 0.1
        for y in range(side):
            f.write("".join(f"v {x * step:.6f} {y * step:.6f} {3 * math.sin(x / 40) * math.cos(y / 40):.6f}\n"
                            for x in range(side)))
        for y in range(side - 1):
            row = y * side + 1
            f.write("".join(f"f {a} {a + 1} {a + side + 1} {a + side}\n" for a in range(row, row + side - 1)))


def write_dxf(path, entities):
    """`entities`: DXF group-code lines of each entity, e.g. LINE from (0,0) to (100,50)."""
    lines = ["0", "SECTION", "2", "ENTITIES"]
    for entity in entities:
        lines += entity
    lines += ["0", "ENDSEC", "0", "EOF"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def dxf_line(x1, y1, x2, y2):
    return ["0", "LINE", "8", "0", "10", str(x1), "20", str(y1), "11", str(x2), "21", str(y2)]


def dxf_arc(cx, cy, r, start, end):
    return ["0", "ARC", "8", "0", "10", str(cx), "20", str(cy), "40", str(r), "50", str(start), "51", str(end)]
