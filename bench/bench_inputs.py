"""Generates the benchmark inputs: large Office files, a PDF, archives and patches."""
import json
import os
import zipfile

from openpyxl.utils import get_column_letter

W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def _write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(name, data)


def paragraph_text(i, variant=""):
    return f"Paragraph {i} of the benchmark document{variant}, with some ordinary words in it."


def write_docx(path, paragraphs, variant_every=0):
    body = []
    for i in range(1, paragraphs + 1):
        variant = " (changed)" if variant_every and i % variant_every == 0 else ""
        body.append(f'<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">{paragraph_text(i, variant)}</w:t></w:r></w:p>')
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {W_NS}><w:body>'
                + "".join(body) + "</w:body></w:document>")
    _write_zip(path, [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '</Types>'),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
         '</Relationships>'),
        ("word/document.xml", document),
    ])


def write_photo_docx(path, paragraphs, photos, photo_bytes):
    """A .docx holding `photos` stored (already compressed) images beside its text, as a report
    with photographs is: most of the file is media that no text reader needs."""
    write_docx(path, paragraphs)
    with zipfile.ZipFile(path, "a") as z:
        for i in range(photos):
            z.writestr(f"word/media/image{i + 1}.jpeg", os.urandom(photo_bytes), compress_type=zipfile.ZIP_STORED)


def write_patch(path, docx_sha, count, paragraphs):
    step = max(1, paragraphs // count)
    changes = [{"op": "replace_text", "old": paragraph_text(i), "new": paragraph_text(i, " (edited)")}
               for i in range(1, paragraphs + 1, step)][:count]
    with open(path, "w") as f:
        json.dump({"version": 1, "expected_input_sha256": docx_sha, "changes": changes}, f)


def write_xlsx(path, rows, cols):
    strings = []
    sheet_rows = []
    for r in range(1, rows + 1):
        cells = []
        for c in range(cols):
            ref = f"{get_column_letter(c + 1)}{r}"
            if c % 2 == 0:
                cells.append(f'<c r="{ref}"><v>{r * cols + c}</v></c>')
            else:
                cells.append(f'<c r="{ref}" t="s"><v>{len(strings)}</v></c>')
                strings.append(f"text {r}-{c}")
        sheet_rows.append(f'<row r="{r}">' + "".join(cells) + "</row>")
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel_ns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    _write_zip(path, [
        ("[Content_Types].xml",
         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
         '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
         '</Types>'),
        ("_rels/.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
         '</Relationships>'),
        ("xl/workbook.xml",
         f'<?xml version="1.0" encoding="UTF-8"?><workbook {ns} {rel_ns}><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels",
         '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
         '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
         '</Relationships>'),
        ("xl/worksheets/sheet1.xml",
         f'<?xml version="1.0" encoding="UTF-8"?><worksheet {ns}><sheetData>' + "".join(sheet_rows) + "</sheetData></worksheet>"),
        ("xl/sharedStrings.xml",
         f'<?xml version="1.0" encoding="UTF-8"?><sst {ns} count="{len(strings)}" uniqueCount="{len(strings)}">'
         + "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>"),
    ])


def write_pdf(path, pages):
    """A plain PDF with one text line block per page (Helvetica, no compression)."""
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pages_id = len(objects) + 1 + 2 * pages  # filled after the page objects
    kids = []
    for p in range(1, pages + 1):
        lines = [f"Page {p} line {i}: the quick brown fox jumps over the lazy dog." for i in range(1, 31)]
        ops = ["BT", "/F1 10 Tf", "12 TL", "50 780 Td"] + [f"({t}) Tj T*" for t in lines] + ["ET"]
        stream = "\n".join(ops).encode()
        content = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
                        % (pages_id, font, content)))
    assert add(b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % pages) == pages_id
    catalog = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(path, "wb") as f:
        f.write(out)


def write_many_entries_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(entries):
            z.writestr(f"dir{i // 1000}/file{i}.txt", f"entry {i}\n")


def write_large_files_zip(path, files, size):
    block = os.urandom(4096)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(files):
            data = (block[i % 64:] + block[: i % 64]) * (size // 4096 + 1)
            z.writestr(f"data/file{i:05}.bin", data[:size])


def write_zero_entry_zip(path, size):
    chunk = b"\0" * (1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("zeros.bin", "w", force_zip64=True) as f:
            for _ in range(size // len(chunk)):
                f.write(chunk)


def write_random_file(path, size):
    """`size` bytes that no layer can compress or share."""
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 1 << 24)
            f.write(os.urandom(chunk))
            left -= chunk
