#!/usr/bin/python3
"""Writes the Office files the review-apply tests edit into this folder.

Run with Debian's /usr/bin/python3 (python3-docx, python3-openpyxl, python3-xlsxwriter).
LibreOffice (`soffice`) is used when it is installed; without it the committed LibreOffice
files are kept as they are. Every file holds the texts the tests quote: misspellings to
correct, escapes, repeated paragraphs, styled and formula neighbours that must survive.
"""
import datetime
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = datetime.datetime(2024, 1, 2)


def path_of(name):
    return os.path.join(HERE, name)


def python_docx_file():
    import docx

    document = docx.Document()
    document.core_properties.created = STAMP
    document.core_properties.modified = STAMP
    document.add_heading("季度报告 Quarterly report", level=1)          # paragraph:1
    p = document.add_paragraph("The ")                                   # paragraph:2
    p.add_run("teh").bold = True
    p.add_run(" quick brown fox jumps.")
    document.add_paragraph("Revenue grew 12% & costs stayed <flat>.")    # paragraph:3
    document.add_paragraph("Remove this sentence.")                      # paragraph:4
    document.add_paragraph("Repeated line")                              # paragraph:5
    document.add_paragraph("Repeated line")                              # paragraph:6
    table = document.add_table(rows=1, cols=2)
    table.cell(0, 0).text = "单元格 甲"                                   # paragraph:7
    table.cell(0, 1).text = "Cell with a mispelled word"                 # paragraph:8
    document.add_paragraph("Closing words stay.")                        # paragraph:9
    document.save(path_of("python-docx.docx"))


def openpyxl_file():
    import openpyxl
    from openpyxl.styles import Font

    wb = openpyxl.Workbook()
    wb.properties.created = STAMP
    wb.properties.modified = STAMP
    ws = wb.active
    ws.title = "Figures"
    ws.append(["Item", "Amount", "Note"])
    ws.append(["Paper", 12, "A4 & A3 paper stock"])
    ws.append(["Ink", 3.5, "recieve the <black> ink"])
    ws.append(["Total", "=SUM(B2:B3)", None])
    ws["D1"] = True
    ws["A1"].font = Font(bold=True)
    ws["C3"].font = Font(italic=True)
    ws["B3"].number_format = "0.00"
    other = wb.create_sheet("说明")
    other["A1"] = "中文说明文本"
    other["B2"] = -7
    wb.save(path_of("openpyxl.xlsx"))


def reordered_workbook():
    """Two sheets, then the second dragged in front of the first as Excel records it: the sheet
    elements of xl/workbook.xml trade places, each keeping its relationship id and part."""
    import openpyxl
    import re
    import zipfile

    wb = openpyxl.Workbook()
    wb.properties.created = STAMP
    wb.properties.modified = STAMP
    payroll = wb.active
    payroll.title = "Payroll"
    payroll["A1"] = "Salaries (teh payroll)"
    payroll["B1"] = 5200
    public = wb.create_sheet("Public")
    public["A1"] = "Notice: teh office closes early"
    name = path_of("reordered-sheets.xlsx")
    wb.save(name)

    with zipfile.ZipFile(name) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in entries:
            if info.filename == "xl/workbook.xml":
                text = data.decode()
                first, second = re.findall(r"<sheet [^>]*/>", text)
                text = text.replace(first + second, second + first)
                assert text.index('name="Public"') < text.index('name="Payroll"')
                data = text.encode()
            z.writestr(info, data)


def relocated_workbook():
    """A workbook whose parts sit where only the relationships say: the sheet as Sheet1.xml at an
    absolute target, the shared strings under another name in another folder."""
    import xlsxwriter
    import zipfile

    name = path_of("relocated-parts.xlsx")
    wb = xlsxwriter.Workbook(name)
    wb.set_properties({"created": STAMP})
    ws = wb.add_worksheet("Data")
    ws.write(0, 0, "Hello teh world")
    ws.write(0, 1, "Untouched")
    wb.close()

    renames = {"xl/worksheets/sheet1.xml": "xl/worksheets/Sheet1.xml", "xl/sharedStrings.xml": "xl/strings/table.xml"}
    with zipfile.ZipFile(name) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in entries:
            if info.filename == "xl/_rels/workbook.xml.rels":
                before = data
                data = data.replace(b'"worksheets/sheet1.xml"', b'"/xl/worksheets/Sheet1.xml"')
                data = data.replace(b'"sharedStrings.xml"', b'"strings/table.xml"')
                assert data.count(b"Sheet1.xml") == 1 and data.count(b"strings/table.xml") == 1, before
            elif info.filename == "[Content_Types].xml":
                data = data.replace(b"/xl/worksheets/sheet1.xml", b"/xl/worksheets/Sheet1.xml")
                data = data.replace(b"/xl/sharedStrings.xml", b"/xl/strings/table.xml")
            info.filename = renames.get(info.filename, info.filename)
            z.writestr(info, data)


def xlsxwriter_file():
    import xlsxwriter

    wb = xlsxwriter.Workbook(path_of("xlsxwriter.xlsx"))
    wb.set_properties({"created": STAMP})
    ws = wb.add_worksheet("Budget")
    bold = wb.add_format({"bold": True})
    money = wb.add_format({"num_format": "#,##0.00"})
    ws.write_row(0, 0, ["Line", "Cost"], bold)
    ws.write(1, 0, "Rent")
    ws.write(1, 1, 1200, money)
    ws.write(2, 0, "Power")
    ws.write(2, 1, 80.25, money)
    ws.write_formula(3, 1, "=SUM(B2:B3)", money, 1280.25)
    ws.write_rich_string(4, 0, "Rich ", bold, "text")
    ws.write_string(6, 0, "  spaced  ")
    ws2 = wb.add_worksheet("Second")
    ws2.write(0, 0, "R&D budjet")
    wb.close()


def minimal_pdf():
    """One page whose text layer holds a known sentence."""
    content = b"BT /F1 18 Tf 72 720 Td (Hello PDF world) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path_of("plain.pdf"), "wb") as f:
        f.write(bytes(out))


def flat_presentation(slides):
    pages = "".join(
        f'<draw:page draw:name="page{i + 1}">'
        + "".join('<draw:frame svg:x="1cm" svg:y="%dcm" svg:width="20cm" svg:height="2cm"><draw:text-box>'
                  '<text:p>%s</text:p></draw:text-box></draw:frame>' % (2 + 3 * j, t) for j, t in enumerate(texts))
        + "</draw:page>" for i, texts in enumerate(slides))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">'
            f"<office:body><office:presentation>{pages}</office:presentation></office:body></office:document>")


def libreoffice_files():
    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice not found: the committed LibreOffice files are kept")
        return
    slides = [["Roadmap 2024", "Ship the veiwer"], ["第二页", "R&amp;D budjet review"]]
    sources = {
        "docx": ("libreoffice.html", "<html><body><h1>LibreOffice heading</h1><p>First paragrah here.</p>"
                 "<table><tr><td>c1</td><td>c2 cel</td></tr></table><p>中文段落</p></body></html>",
                 "HTML (StarWriter)", "docx:MS Word 2007 XML"),
        "xlsx": ("libreoffice.csv", "Name,Count\nalpha beta,1\nganma,2.5\n", None, "xlsx:Calc MS Excel 2007 XML"),
        "pptx": ("libreoffice.fodp", flat_presentation(slides), None, "pptx:Impress MS PowerPoint 2007 XML"),
    }
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        for ext, (source, text, import_filter, export_filter) in sources.items():
            with open(os.path.join(work, source), "w", encoding="utf-8") as f:
                f.write(text)
            command = [soffice, "-env:UserInstallation=" + profile, "--headless"]
            if import_filter:
                command.append("--infilter=" + import_filter)
            command += ["--convert-to", export_filter, "--outdir", work, os.path.join(work, source)]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            shutil.copyfile(os.path.join(work, "libreoffice." + ext), path_of("libreoffice." + ext))


def main():
    python_docx_file()
    openpyxl_file()
    reordered_workbook()
    relocated_workbook()
    xlsxwriter_file()
    minimal_pdf()
    libreoffice_files()


if __name__ == "__main__":
    main()
