"""Hostile files for the window: documents that try to take over the window, and files built to
cost memory or time in the viewers. Each writer makes its file from nothing but the standard
library, python-docx and openpyxl's column letters; nothing is downloaded."""
import io
import struct
import zipfile
import zlib

from openpyxl.utils import get_column_letter

from viewer_fixtures import deflated_zeros, directory_end, write_pdf_objects, write_raw_zip

# ---- Word documents that carry a converter style map -------------------------------------

STYLE_MAP_PART = "mammoth/style-map"


def write_docx_with_style_map(path, paragraphs, style_map):
    """`paragraphs`: (paragraph style name or None, text). The package also holds `style_map`
    as the converter's style-map part, which turns paragraphs of those styles into whatever
    element and attributes it names."""
    import docx
    from docx.enum.style import WD_STYLE_TYPE

    document = docx.Document()
    document.add_paragraph("正文第一段。")
    for style, text in paragraphs:
        if style is not None and style not in [s.name for s in document.styles]:
            document.styles.add_style(style, WD_STYLE_TYPE.PARAGRAPH)
        document.add_paragraph(text, style=style)
    document.add_paragraph("正文最后一段。")
    made = io.BytesIO()
    document.save(made)
    with zipfile.ZipFile(made) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            out.writestr(item, source.read(item.filename))
        out.writestr(STYLE_MAP_PART, style_map)


# ---- Word documents whose body is large once inflated ------------------------------------

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def write_docx_body(path, body):
    """A Word package whose document body is `body` (bytes of the elements inside w:body)."""
    import docx

    made = io.BytesIO()
    docx.Document().save(made)
    document = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="'
                + W_NS.encode() + b'"><w:body>' + body + b"</w:body></w:document>")
    with zipfile.ZipFile(made) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            data = document if item.filename == "word/document.xml" else source.read(item.filename)
            out.writestr(item.filename, data, compress_type=zipfile.ZIP_DEFLATED)


def one_paragraph(chars):
    """One paragraph of `chars` letters."""
    return b"<w:p><w:r><w:t>" + b"a" * chars + b"</w:t></w:r></w:p>"


def paragraphs(count):
    """`count` paragraphs of one letter each."""
    return b"<w:p><w:r><w:t>x</w:t></w:r></w:p>" * count


def empty_paragraphs(count):
    """`count` empty paragraphs: six bytes of markup each."""
    return b"<w:p/>" * count


# ---- a slide package with large media ----------------------------------------------------

def write_pptx_media_bomb(path, media_count=3, media_size=1 << 30):
    """Two slides and `media_count` pictures of `media_size` zero bytes each, deflated."""
    slide = lambda text: ('<?xml version="1.0" encoding="UTF-8"?><p:sld xmlns:a="a" xmlns:p="p"><p:cSld><p:spTree>'  # noqa: E731
                          f"<p:sp><p:txBody><a:p><a:r><a:t>{text}</a:t></a:r></a:p></p:txBody></p:sp>"
                          "</p:spTree></p:cSld></p:sld>").encode()
    parts = {"[Content_Types].xml": b"<Types/>", "ppt/slides/slide1.xml": slide("第一页"),
             "ppt/slides/slide2.xml": slide("第二页")}
    entries = [(name, 0, data, zlib.crc32(data), len(data)) for name, data in parts.items()]
    blob, crc = deflated_zeros(media_size)
    entries += [(f"ppt/media/image{i + 1}.png", 8, blob, crc, media_size) for i in range(media_count)]
    write_raw_zip(path, entries)


# ---- many units, many entries ------------------------------------------------------------

def write_text_blocks(path, count):
    """`count` one-line blocks separated by blank lines."""
    with open(path, "wb") as f:
        f.write(b"x\n\n" * count)


def write_text_lines(path, size, line):
    """`size` bytes of `line` (text, a line feed added) over and over, without a blank line:
    one block of many lines."""
    data = (line + "\n").encode()
    chunk = data * max(1, (4 << 20) // len(data))
    with open(path, "wb") as f:
        while size > 0:
            f.write(chunk[:size])
            size -= len(chunk)


def write_sparse(path, size, head=b""):
    """A file of `size` bytes of holes after `head`, made at once: a file past the preview limit
    is refused by its size, before any of it is read, whatever it holds."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


_PAIRS = [a + b for a in "0123456789abcdefghijklmnopqrstuvwxyz" for b in "0123456789abcdefghijklmnopqrstuvwxyz"]


def entry_name(n):
    """The n-th of the distinct four-character names (1,679,616 of them): a short name keeps even
    600,000 entries under the archive viewer's 50 MiB size guard."""
    return _PAIRS[n // len(_PAIRS)] + _PAIRS[n % len(_PAIRS)]


def write_many_entry_zip(path, count):
    """An archive of `count` one-byte stored files, written record by record from templates:
    every record but its name and offset is the same."""
    crc = zlib.crc32(b"x")
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0x800, 0, 0, 0, crc, 1, 1, 4, 0)
    central = struct.pack("<IHHHHHHIIIHHHHHI", 0x02014b50, 45, 20, 0x800, 0, 0, 0, crc, 1, 1, 4, 0, 0, 0, 0, 0)
    names = [entry_name(n).encode() for n in range(count)]
    step = len(local) + 4 + 1
    entries = b"".join([local + name + b"x" for name in names])
    offsets = struct.pack(f"<{count}I", *range(0, count * step, step))
    directory = b"".join([central + offsets[4 * n:4 * n + 4] + name for n, name in enumerate(names)])
    with open(path, "wb") as f:
        f.write(entries + directory + directory_end(count, len(directory), len(entries)))


# ---- workbooks whose sheets span the whole grid ------------------------------------------

_SHEET_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
_RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def number_cell(c, r, value):
    """A number cell at column `c`, row `r` (1-based), as Excel writes it."""
    return f'<c r="{get_column_letter(c + 1)}{r}"><v>{value}</v></c>'


def write_xlsx_sheet(path, dimension, rows, shared_texts=None):
    """A workbook of one sheet that records `dimension` and holds `rows`: {row number: the XML of
    its cells}. The package holds a style sheet with a second cell format, for cells with s="1",
    and, when `shared_texts` (an iterable of the <si> elements' bytes, with their count as
    `len`) is given, a shared-texts part of them."""
    shared_type = ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                   'spreadsheetml.sharedStrings+xml"/>' if shared_texts is not None else "")
    shared_relation = (f'<Relationship Id="rId3" Type="{_RELATIONSHIPS}/sharedStrings" Target="sharedStrings.xml"/>'
                       if shared_texts is not None else "")
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' + shared_type + '</Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{_RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{_SHEET_MAIN}" xmlns:r="{_RELATIONSHIPS}">'
        '<sheets><sheet name="数据" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{_RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{_RELATIONSHIPS}/styles" Target="styles.xml"/>' + shared_relation + '</Relationships>',
        "xl/styles.xml": f'<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="{_SHEET_MAIN}">'
        '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
        '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="0" fontId="0" fillId="1" borderId="0" xfId="0" applyFill="1"/></cellXfs></styleSheet>',
    }
    sheet = (f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{_SHEET_MAIN}"><dimension ref="{dimension}"/><sheetData>'
             + "".join(f'<row r="{r}">{cells}</row>' for r, cells in sorted(rows.items())) + "</sheetData></worksheet>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        if shared_texts is not None:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
                part.write(f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{_SHEET_MAIN}" count="{len(shared_texts)}"'
                           f' uniqueCount="{len(shared_texts)}">'.encode())
                batch = []
                for text in shared_texts:
                    batch.append(text)
                    if len(batch) == 65536:
                        part.write(b"".join(batch))
                        batch = []
                part.write(b"".join(batch) + b"</sst>")


def write_every_column_sheet(path):
    """A sheet recorded as A1:XFD1048576 with a number in each of the 16,384 cells of its first two rows."""
    write_xlsx_sheet(path, "A1:XFD1048576", {r: "".join(number_cell(c, r, c * r) for c in range(16384)) for r in (1, 2)})


def write_corner_cells_sheet(path):
    """A sheet with values only in A1 and XFD100."""
    write_xlsx_sheet(path, "A1:XFD100", {1: number_cell(0, 1, 1), 100: number_cell(16383, 100, 2)})


def thirty_rows(width=5):
    return {r: "".join(number_cell(c, r, r * 10 + c) for c in range(width)) for r in range(1, 31)}


def write_whole_grid_dimension_sheet(path):
    """30 rows of 5 numbers under a recorded dimension of the whole grid, as one writer records it."""
    write_xlsx_sheet(path, "A1:XFD1048576", thirty_rows())


def write_formatted_far_cell_sheet(path):
    """30 rows of 5 numbers and one formatted empty cell at XFD1."""
    rows = thirty_rows()
    rows[1] += '<c r="XFD1" s="1"/>'
    write_xlsx_sheet(path, "A1:XFD30", rows)


class SharedTexts:
    """`count` <si> elements made by `make(n)` one at a time: ten million of them are never held at once."""

    def __init__(self, count, make):
        self.count, self.make = count, make

    def __len__(self):
        return self.count

    def __iter__(self):
        return (self.make(n) for n in range(self.count))


def text_cell(c, r, index):
    """A cell at column `c`, row `r` (1-based) holding the shared text `index`."""
    return f'<c r="{get_column_letter(c + 1)}{r}" t="s"><v>{index}</v></c>'


def write_long_cells_sheet(path, rows=8, columns=8, chars=1_000_000):
    """`rows` × `columns` cells of `chars` letters each, written in the cells: 64 cells of a
    million letters compress to some 128 KB."""
    cell = lambda c, r: f'<c r="{get_column_letter(c + 1)}{r}" t="inlineStr"><is><t>{"a" * chars}</t></is></c>'  # noqa: E731
    write_xlsx_sheet(path, f"A1:{get_column_letter(columns)}{rows}",
                     {r: "".join(cell(c, r) for c in range(columns)) for r in range(1, rows + 1)})


def write_empty_shared_texts_sheet(path, count=10_000_000):
    """A sheet of two cells over `count` empty shared texts (13 bytes each, a small file)."""
    write_xlsx_sheet(path, "A1:A2", {1: text_cell(0, 1, 0), 2: text_cell(0, 2, count - 1)},
                     SharedTexts(count, lambda n: b"<si><t/></si>"))


def long_shared_text(n, chars=3_200):
    """The shared text number `n` of write_long_shared_texts_sheet: its number, then letters."""
    return f"{n:012d}" + ("a long shared text " * chars)[:chars - 12]


def write_long_shared_texts_sheet(path, count=20_000, chars=3_200):
    """`count` distinct shared texts of `chars` characters (64 MB in all, under the viewer's
    64 MiB of shared texts), each in a cell of its own: 10,000 rows of two cells."""
    write_xlsx_sheet(path, f"A1:B{count // 2}",
                     {r: text_cell(0, r, 2 * r - 2) + text_cell(1, r, 2 * r - 1) for r in range(1, count // 2 + 1)},
                     SharedTexts(count, lambda n: f"<si><t>{long_shared_text(n, chars)}</t></si>".encode()))


# ---- PDF ----------------------------------------------------------------------------------

def write_pdf_one_stream(path, pages, lines=80):
    """A PDF of `pages` pages that all draw one compressed content stream of `lines` lines of
    text: a small file whose text, page by page, is tens of megabytes."""
    text = b"".join(b"BT /F1 9 Tf 40 %d Td (a line of text drawn on every page %d) Tj ET\n" % (800 - 10 * i, i)
                    for i in range(lines))
    content = zlib.compress(text, 9)
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               4: b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (len(content), content)}
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
            b" /Contents 4 0 R >>")
    kids = range(5, 5 + pages)
    for number in kids:
        objects[number] = page
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages)
    write_pdf_objects(path, objects)


# ---- texts and pages that cost more than their bytes --------------------------------------

# Every control character but tab, line feed and carriage return: each written in a snapshot's
# answer as six bytes (\u00XX).
CONTROLS = bytes(c for c in range(1, 32) if c not in (9, 10, 13))


def write_control_characters(path, first_line, size):
    """`first_line`, then `size` bytes of control characters."""
    chunk = CONTROLS * ((4 << 20) // len(CONTROLS))
    with open(path, "wb") as f:
        f.write((first_line + "\n").encode())
        while size > 0:
            f.write(chunk[:size])
            size -= len(chunk)


def write_one_cluster(path, first_line, marks):
    """`first_line`, then one letter carrying `marks` combining acute accents: one grapheme cluster."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(first_line + "\na" + "\u0301" * marks + "\n")


def write_utf16_table(path, size, row):
    """A page of `size` bytes in UTF-16 (little-endian, with its byte-order mark): one table of
    rows of `row` and the row's number, padded to the size with spaces."""
    head = "<!DOCTYPE html><meta charset=utf-16><table>"
    rows = []
    length = 1 + len(head) + len("</table>")
    n = 0
    while True:
        piece = f"<tr><td>{row}</td><td>{n}</td></tr>"
        if 2 * (length + len(piece)) > size:
            break
        rows.append(piece)
        length += len(piece)
        n += 1
    text = "\ufeff" + head + "".join(rows) + "</table>"
    data = text.encode("utf-16-le")
    with open(path, "wb") as f:
        f.write(data + " ".encode("utf-16-le") * ((size - len(data)) // 2))


def zeros_png(width, height):
    """A PNG of `width` × `height` black pixels, as bytes: small, large once decoded."""
    packer = zlib.compressobj(9)
    row = bytes(1 + 3 * width)
    idat = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def write_svg_of_data_pictures(path, pictures):
    """An SVG drawing that embeds `pictures` (bytes) as base64 data: addresses."""
    import base64
    images = "".join(f'<image x="{10 * i}" y="0" width="100" height="100" href="data:image/png;base64,{base64.b64encode(p).decode()}"/>'
                     for i, p in enumerate(pictures))
    with open(path, "w", encoding="ascii") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">{images}</svg>')
