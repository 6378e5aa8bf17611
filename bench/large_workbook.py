"""Writes a full-height workbook: 1,048,576 rows (the most a sheet can hold) of ten columns, the
kind of export a user really opens, for measuring the memory an inspection takes.

    python3 bench/large_workbook.py OUT.xlsx [ROWS]

Columns: an id, a date, a category and a name (shared strings), an amount, a quantity, a
price, a total with its formula, a status (shared string) and a rate. The sheet part is
streamed into the package, so the script itself stays small.
"""
import sys
import zipfile

SHEET_ROWS = 1_048_576
COLUMNS = "ABCDEFGHIJ"
CATEGORIES = [f"Category {i}" for i in range(50)]
NAMES = [f"Customer {i:05d}" for i in range(5000)]
STATUSES = ["open", "paid", "overdue", "cancelled", "refunded"]
SHARED = CATEGORIES + NAMES + STATUSES

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL_NS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def row_xml(r):
    amount = (r * 7919) % 100000 / 100
    quantity = r % 97 + 1
    price = (r * 31) % 5000 / 10
    cells = [
        f'<c r="A{r}"><v>{r}</v></c>',
        f'<c r="B{r}" s="1"><v>{44927 + r % 3650}</v></c>',
        f'<c r="C{r}" t="s"><v>{r % len(CATEGORIES)}</v></c>',
        f'<c r="D{r}" t="s"><v>{len(CATEGORIES) + (r * 13) % len(NAMES)}</v></c>',
        f'<c r="E{r}"><v>{amount}</v></c>',
        f'<c r="F{r}"><v>{quantity}</v></c>',
        f'<c r="G{r}"><v>{price}</v></c>',
        f'<c r="H{r}"><f>F{r}*G{r}</f><v>{round(quantity * price, 2)}</v></c>',
        f'<c r="I{r}" t="s"><v>{len(CATEGORIES) + len(NAMES) + r % len(STATUSES)}</v></c>',
        f'<c r="J{r}"><v>{(r % 1000) / 1000}</v></c>',
    ]
    return f'<row r="{r}">' + "".join(cells) + "</row>"


def write_sheet(part, rows):
    part.write(f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {NS}>'
               f'<dimension ref="A1:J{rows}"/><sheetData>'.encode())
    chunk = []
    for r in range(1, rows + 1):
        chunk.append(row_xml(r))
        if len(chunk) == 10000:
            part.write("".join(chunk).encode())
            chunk = []
    part.write(("".join(chunk) + "</sheetData></worksheet>").encode())


def main():
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else SHEET_ROWS
    shared = "".join(f"<si><t>{s}</t></si>" for s in SHARED)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                   '</Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/workbook.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS} {REL_NS}><sheets>'
                   '<sheet name="Orders" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                   '</Relationships>')
        z.writestr("xl/sharedStrings.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><sst {NS} count="{len(SHARED)}" '
                   f'uniqueCount="{len(SHARED)}">{shared}</sst>')
        with z.open("xl/worksheets/sheet1.xml", "w") as part:
            write_sheet(part, rows)


if __name__ == "__main__":
    main()
