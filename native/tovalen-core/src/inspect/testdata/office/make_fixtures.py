#!/usr/bin/python3
"""Writes the Word, Excel and PowerPoint fixtures of the snapshot tests into this folder.

Run with Debian's /usr/bin/python3 (its zipfile module; python3-docx, python3-openpyxl and
python3-xlsxwriter for the files real producers write). LibreOffice (`soffice`) is used when it
is installed; without it the committed LibreOffice files are kept as they are.

Hand-made packages are small and deterministic (fixed time stamps), each named after the case
it shows. Every file a real producer writes gets a sibling NAME.expected.json holding what a
reader library makes of it (python-docx paragraph texts, openpyxl cell values), so the tests can
check the snapshot against an independent reading.
"""
import datetime
import glob
import json
import os
import shutil
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2024, 1, 2, 3, 4, 6)

W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
A_NS = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
P_NS = 'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
S_NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def path_of(name):
    return os.path.join(HERE, name)


def write_bytes(name, data):
    with open(path_of(name), "wb") as f:
        f.write(data)


def package(name, entries):
    """A ZIP of (entry name, bytes or str) pairs in the given order; a name ending in "/" is
    stored as a directory record."""
    with zipfile.ZipFile(path_of(name), "w") as z:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=STAMP)
            info.create_system = 3
            if entry.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                info.compress_type = zipfile.ZIP_STORED
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode() if isinstance(data, str) else data)


def word_document(body):
    return DECL + f"<w:document {W_NS}><w:body>{body}</w:body></w:document>"


def word_package(name, document, extra=()):
    content_types = DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
    entries = [("[Content_Types].xml", content_types), ("_rels/.rels", DECL + "<Relationships/>")]
    if document is not None:
        entries.append(("word/document.xml", document))
    package(name, entries + list(extra))


def para(*texts, attrs=""):
    return "<w:p>" + "".join(f"<w:r><w:t{attrs}>{t}</w:t></w:r>" for t in texts) + "</w:p>"


def cell(inner):
    return f"<w:tc>{inner}</w:tc>"


def table(*rows):
    return "<w:tbl>" + "".join("<w:tr>" + "".join(cell(c) for c in row) + "</w:tr>" for row in rows) + "</w:tbl>"


# ---------------------------------------------------------------- Word, hand-made

def word_fixtures():
    # A byte-order mark before the declaration; empty paragraphs in both forms; runs joined;
    # entities and character references; a tab, a break, a field code and CDATA, none of which
    # adds text; a comment inside a text node.
    word_package("paragraphs.docx", "\ufeff" + word_document(
        para("A")
        + "<w:p/>"
        + para(" ", attrs=' xml:space="preserve"')
        + "<w:p><w:r><w:tab/><w:br/></w:r></w:p>"
        + para("Hello", " world ", attrs=' xml:space="preserve"')
        + para("R&amp;D &lt;x&gt; &quot;q&quot; &apos;s&apos; &#x4E2D;&#25991;")
        + "<w:p><w:r><w:t>kept</w:t><w:tab/><w:t>joined</w:t><w:br/></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
        + "<w:p><w:r><w:t>before<![CDATA[ cdata ]]>after<!-- note --></w:t></w:r></w:p>"
        + para("B")
    ))

    # A table inside a table cell and a text box whose two paragraphs join the outer one.
    text_box = ("<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>"
                + para("In1") + para("In2") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>")
    word_package("tables-and-text-boxes.docx", word_document(
        table([para("a1"), para("b1") + table([para("inner")])], [para("a2"), "<w:p/>"])
        + "<w:p><w:r><w:t>Outer</w:t></w:r>" + text_box + "</w:p>"
        + "<w:sectPr/>"
    ))

    # One insertion of X, one deletion of Y, and a paragraph mark whose insertion is recorded
    # in its run properties (counted as a change mark too).
    word_package("tracked-changes.docx", word_document(
        "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/></w:rPr></w:pPr>"
        "<w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r>"
        "<w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t>X</w:t></w:r></w:ins>"
        "<w:del w:id=\"3\" w:author=\"A\"><w:r><w:delText>Y</w:delText></w:r></w:del></w:p>"
    ))

    # Two stored images, the first shown three times, beside a stored folder record for
    # word/media/ itself and a relationships part that names them.
    drawing = '<w:r><w:drawing><a:blip ' + A_NS + ' r:embed="rId1" xmlns:r="r"/></w:drawing></w:r>'
    word_package("media.docx", word_document(para("Pictures") + ("<w:p>" + drawing + "</w:p>") * 3), [
        ("word/media/", b""),
        ("word/media/image1.png", b"\x89PNG\r\n\x1a\n" + bytes(40)),
        ("word/media/image2.jpeg", b"\xff\xd8\xff\xe0" + bytes(40)),
        ("word/_rels/document.xml.rels", DECL + "<Relationships/>"),
    ])

    word_package("no-text.docx", word_document("<w:p/>" + para("  ") + table([["<w:p/>"]])))

    # Failures.
    word_package("missing-document.docx", None, [("word/styles.xml", DECL + f"<w:styles {W_NS}/>")])
    word_package("undefined-entity.docx", word_document(para("a&nbsp;b")))
    word_package("doctype-entity.docx", DECL + '<!DOCTYPE w:document [<!ENTITY boom "expanded">]>'
                 + f"<w:document {W_NS}><w:body>" + para("&boom;") + "</w:body></w:document>")
    word_package("unclosed-element.docx", word_document(para("A"))[: -len("</w:body></w:document>")])
    word_package("mismatched-tags.docx", word_document(para("A") + "<w:p><w:r><w:t>B</w:r></w:t></w:p>"))
    word_package("unterminated-comment.docx", word_document(para("A") + "<!-- never closed"))
    word_package("deep-nesting.docx", word_document("<w:p>" * 5000 + "</w:p>" * 5000))
    word_package("utf16-document.docx", word_document(para("UTF-16")).encode("utf-16"))
    word_package("latin1-document.docx", word_document(para("caf\u00e9")).encode("latin-1"))
    # Unpacking the package fails before any part is read.
    write_bytes("empty.docx", b"")
    write_bytes("not-a-zip.docx", b"This is a plain text file that merely carries the .docx extension.\n")
    with open(path_of("paragraphs.docx"), "rb") as f:
        whole = f.read()
    write_bytes("truncated.docx", whole[: len(whole) // 2])
    # A stored (uncompressed) part whose bytes were altered after the checksum was taken.
    with zipfile.ZipFile(path_of("bad-checksum.docx"), "w") as z:
        info = zipfile.ZipInfo("word/document.xml", date_time=STAMP)
        info.compress_type = zipfile.ZIP_STORED
        z.writestr(info, word_document(para("checksum")).encode())
    with open(path_of("bad-checksum.docx"), "rb") as f:
        data = bytearray(f.read())
    at = data.index(b"checksum")
    data[at] = ord("C")
    write_bytes("bad-checksum.docx", bytes(data))
    package("plain-archive.docx", [("readme.txt", "not an Office package\n")])


# ---------------------------------------------------------------- Excel, hand-made

def workbook(sheets):
    return DECL + f'<workbook {S_NS} xmlns:r="r"><sheets>{sheets}</sheets></workbook>'


def worksheet(rows):
    return DECL + f"<worksheet {S_NS}><sheetData>{rows}</sheetData></worksheet>"


def excel_fixtures():
    shared = (DECL + f'<sst {S_NS} count="6" uniqueCount="6">'
              "<si><t></t></si>"                                            # 0: empty
              "<si/>"                                                       # 1: empty element
              "<si><t>Alpha</t></si>"                                       # 2
              "<si><r><rPr><b/></rPr><t>Hel</t></r><r><t>lo</t></r></si>"   # 3: rich text runs
              "<si><t>R&amp;D &#x6570;&#x636E;</t></si>"                    # 4
              '<si><t xml:space="preserve">  padded  </t></si>'             # 5
              "</sst>")
    data = worksheet(
        '<row r="1">'
        '<c r="A1" t="s"><v>2</v></c>'
        '<c r="B1" t="s"><v>3</v></c>'
        '<c r="C1" t="s"><v>7</v></c>'
        '<c r="D1" t="s"><v>x</v></c>'
        '<c r="E1" t="s"><v> +4 </v></c>'
        '<c r="F1" t="s"><v>0</v></c>'
        '<c r="G1" t="s"><v>5</v></c>'
        '</row><row r="2">'
        '<c r="A2"><v>3.14</v></c>'
        '<c r="B2" t="b"><v>1</v></c>'
        '<c r="C2" t="e"><v>#DIV/0!</v></c>'
        '<c r="D2" t="inlineStr"><is><r><t>Hel</t></r><r><rPr><i/></rPr><t>lo</t></r></is></c>'
        '<c r="E2" t="str"><f>CONCAT(&quot;a&quot;,&quot;b&quot;)</f><v>ab</v></c>'
        '</row><row r="3">'
        '<c r="A3"><f>SUM(A2:A2)</f></c>'
        '<c r="B3" s="1"/>'
        '<c r="C3"></c>'
        '<c t="n"><v>5</v></c>'
        '</row><row r="5">'
        '<c r="C5"><f>A5*2</f><v>10</v></c>'
        '<c r="C6"><f t="shared" ref="C6:C7" si="0"/><v>12</v></c>'
        '</row>')
    package("cells.xlsx", [
        ("[Content_Types].xml", DECL + "<Types/>"),
        ("xl/workbook.xml", workbook('<sheet name="Data" sheetId="1" r:id="rId1"/>'
                                     '<sheet name="Summary &amp; Notes" sheetId="2" r:id="rId2"/>'
                                     '<sheet sheetId="3" r:id="rId3"/>')),
        ("xl/sharedStrings.xml", shared),
        ("xl/worksheets/sheet1.xml", data),
        ("xl/worksheets/sheet2.xml", worksheet("")),
    ])
    one_sheet = workbook('<sheet name="Only" sheetId="1"/>')
    package("no-shared-strings.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/worksheets/sheet1.xml", worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')),
    ])
    package("no-sheets.xlsx", [("xl/workbook.xml", workbook(""))])

    # Sheets dragged into another order in Excel: the sheet elements trade places, while each
    # keeps its relationship id and its part, so the first sheet listed is stored as sheet2.xml.
    sheets = ['<sheet name="Payroll" sheetId="1" r:id="rId1"/>', '<sheet name="Public" sheetId="2" r:id="rId2"/>']
    sheets.reverse()
    relationship = ('<Relationship Id="rId{0}" Target="worksheets/sheet{0}.xml" Type="http://schemas.openxmlformats.org'
                    '/officeDocument/2006/relationships/worksheet"/>')
    package("reordered-sheets.xlsx", [
        ("[Content_Types].xml", DECL + "<Types/>"),
        ("xl/workbook.xml", workbook("".join(sheets))),
        ("xl/_rels/workbook.xml.rels", DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                                              'relationships">' + relationship.format(1) + relationship.format(2)
                                              + "</Relationships>"),
        ("xl/worksheets/sheet1.xml", worksheet('<row r="1"><c r="A1" t="inlineStr"><is><t>Salaries</t></is></c></row>')),
        ("xl/worksheets/sheet2.xml", worksheet('<row r="1"><c r="A1" t="inlineStr"><is><t>Opening hours</t></is></c>'
                                               '</row>')),
    ])

    # Failures.
    package("missing-workbook.xlsx", [("xl/worksheets/sheet1.xml", worksheet(""))])
    package("bad-sheet-attribute.xlsx", [("xl/workbook.xml", workbook('<sheet sheetId=1 name="A"/>'))])
    package("bad-cell-attribute.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/worksheets/sheet1.xml", worksheet('<row r="1"><c r=A1><v>1</v></c></row>')),
    ])
    package("undefined-entity-sheet.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/worksheets/sheet1.xml", worksheet('<row r="1"><c r="A1"><v>1</v></c></row>')
         .replace("<sheetData>", "<sheetPr>&nbsp;</sheetPr><sheetData>")),
    ])
    package("unclosed-shared-strings.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/sharedStrings.xml", DECL + f"<sst {S_NS}><si><t>cut"),
    ])
    package("latin1-sheet.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/worksheets/sheet1.xml",
         worksheet('<row r="1"><c r="A1" t="inlineStr"><is><t>caf\u00e9</t></is></c></row>').encode("latin-1")),
    ])
    package("latin1-shared-strings.xlsx", [
        ("xl/workbook.xml", one_sheet),
        ("xl/sharedStrings.xml", (DECL + f"<sst {S_NS}><si><t>caf\u00e9</t></si></sst>").encode("latin-1")),
        ("xl/worksheets/sheet1.xml", worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')),
    ])


# ---------------------------------------------------------------- PowerPoint, hand-made

def slide(*shapes):
    body = "".join("<p:sp><p:txBody>" + "".join(
        "<a:p>" + "".join(f"<a:r><a:t>{run}</a:t></a:r>" for run in paragraph) + "</a:p>"
        for paragraph in shape) + "</p:txBody></p:sp>" for shape in shapes)
    return DECL + f"<p:sld {A_NS} {P_NS}><p:cSld><p:spTree>{body}</p:spTree></p:cSld></p:sld>"


def powerpoint_fixtures():
    package("outline.pptx", [
        ("[Content_Types].xml", DECL + "<Types/>"),
        ("ppt/presentation.xml", DECL + f"<p:presentation {P_NS}/>"),
        ("ppt/slides/slide10.xml", slide([["Ten"]])),
        ("ppt/slides/slide2.xml", slide()),
        ("ppt/slides/slide1.xml", slide([["Plan"]], [["A"], ["   "], ["B"]])),
        ("ppt/slides/slide01.xml", slide([["Zero", " one "]])),
        ("ppt/slides/slide+1.xml", slide([["Plus &amp; one"]])),
        ("ppt/slides/slideX.xml", slide([["not a slide"]])),
        ("ppt/slides/slide-3.xml", slide([["not a slide"]])),
        ("ppt/slides/slide4294967296.xml", slide([["not a slide"]])),
        ("ppt/slides/slide.xml", slide([["not a slide"]])),
        ("ppt/slides/_rels/slide1.xml.rels", DECL + "<Relationships/>"),
        ("ppt/slideLayouts/slideLayout1.xml", slide([["layout"]])),
        ("ppt/notesSlides/notesSlide1.xml", slide([["notes"]])),
        ("ppt/slides/slide4294967295.xml", slide([["Last"]])),
    ])
    package("no-slides.pptx", [("ppt/presentation.xml", DECL + f"<p:presentation {P_NS}/>")])
    package("bad-slide-xml.pptx", [
        ("ppt/slides/slide1.xml", slide([["fine"]])),
        ("ppt/slides/slide2.xml", slide([["broken"]]).replace("</a:t>", "</a:x>", 1)),
    ])
    package("latin1-slide.pptx", [("ppt/slides/slide1.xml", slide([["caf\u00e9"]]).encode("latin-1"))])


# ---------------------------------------------------------------- what real files hold

MC_NS = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
RELS_NS = 'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"'
REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def relationships(*rels):
    """(id, type, target) triples as a relationships part."""
    return DECL + f"<Relationships {RELS_NS}>" + "".join(
        f'<Relationship Id="{i}" Type="{REL_TYPE}{t}" Target="{target}"/>' for i, t, target in rels
    ) + "</Relationships>"


def alternate_content(choice, fallback):
    return (f'<mc:AlternateContent {MC_NS}><mc:Choice Requires="wps">{choice}</mc:Choice>'
            f"<mc:Fallback>{fallback}</mc:Fallback></mc:AlternateContent>")


def fidelity_word_fixtures():
    # A text box as Word writes it: the drawing (wps) in the Choice and the same text again as a
    # VML shape in the Fallback. Word shows one of them; the text counts once.
    box = para("Box text")
    drawing = f"<w:drawing><wps:txbx xmlns:wps=\"wps\"><w:txbxContent>{box}</w:txbxContent></wps:txbx></w:drawing>"
    vml = (f"<w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>{box}"
           "</w:txbxContent></v:textbox></v:shape></w:pict>")
    word_package("alternate-content.docx", word_document(
        para("First")
        + "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r>" + alternate_content(drawing, vml)
        + "</w:r></w:p>"
        + para("Last")
    ))

    # Text written as CDATA, and literal line ends: CR LF and a lone CR read as one line feed
    # each, a carriage return written as a reference stays.
    word_package("cdata-and-line-ends.docx", word_document(
        "<w:p><w:r><w:t><![CDATA[R&D <draft>]]></w:t></w:r></w:p>"
        + "<w:p><w:r><w:t xml:space=\"preserve\">one\r\ntwo\rthree&#13;four</w:t></w:r></w:p>"
    ))

    # A password-protected Office file: an OLE compound file with an EncryptedPackage stream
    # (and the EncryptionInfo beside it), no ZIP package at all.
    write_bytes("encrypted.docx", compound_file(["EncryptionInfo", "EncryptedPackage"]))
    # A legacy Word file renamed to .docx: the same container without that stream.
    write_bytes("legacy-renamed.docx", compound_file(["WordDocument", "1Table"]))


def compound_file(streams):
    """A minimal OLE compound file (512-byte sectors): the header, one allocation-table sector
    and one directory sector holding the root and one empty stream per name."""
    def u16(v):
        return v.to_bytes(2, "little")

    def u32(v):
        return v.to_bytes(4, "little")

    end, free, fat_sector = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9)
              + u16(6) + bytes(6) + u32(0) + u32(1) + u32(1) + u32(0) + u32(0x1000) + u32(end) + u32(0)
              + u32(end) + u32(0) + u32(0) + u32(free) * 108)
    assert len(header) == 512
    fat = (u32(fat_sector) + u32(end)).ljust(512, b"\xff")

    def entry(name, kind, right=free, child=free):
        encoded = (name + "\0").encode("utf-16-le")
        return (encoded.ljust(64, b"\0") + u16(len(encoded)) + bytes([kind, 1]) + u32(free) + u32(right)
                + u32(child) + bytes(16) + u32(0) + bytes(16) + u32(end) + u32(0) + u32(0))

    entries = [entry("Root Entry", 5, child=1)]
    for i, name in enumerate(streams, start=1):
        entries.append(entry(name, 2, right=i + 1 if i < len(streams) else free))
    directory = b"".join(entries).ljust(512, b"\0")
    return header + fat + directory


def excel_content_types(workbook_part, sheets, shared_strings):
    """A [Content_Types].xml naming the parts, so that other readers (openpyxl) open the file."""
    ml = "application/vnd.openxmlformats-officedocument.spreadsheetml."
    overrides = [(workbook_part, "sheet.main+xml"), (shared_strings, "sharedStrings+xml")]
    overrides += [(sheet, "worksheet+xml") for sheet in sheets]
    return ("[Content_Types].xml", DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            + "".join(f'<Override PartName="/{part}" ContentType="{ml}{kind}"/>' for part, kind in overrides)
            + "</Types>")


def linked_workbook(sheets):
    """A workbook whose r prefix is bound to the relationships namespace, as producers write it."""
    return (DECL + f'<workbook {S_NS} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
            f'relationships"><sheets>{sheets}</sheets></workbook>')


def fidelity_excel_fixtures():
    standard = excel_content_types("xl/workbook.xml", ["xl/worksheets/sheet1.xml"], "xl/sharedStrings.xml")
    package_rels = ("_rels/.rels", relationships(("rId1", "officeDocument", "xl/workbook.xml")))
    workbook_rels = ("xl/_rels/workbook.xml.rels", relationships(("rId1", "worksheet", "worksheets/sheet1.xml"),
                                                                 ("rId2", "sharedStrings", "sharedStrings.xml")))
    one = linked_workbook('<sheet name="Data" sheetId="1" r:id="rId1"/>')

    # The shared strings stored under another name and the sheet, named Sheet1.xml, at an
    # absolute target: both found only through the relationships.
    package("shared-strings-elsewhere.xlsx", [
        excel_content_types("xl/workbook.xml", ["xl/worksheets/Sheet1.xml"], "xl/strings/table.xml"),
        package_rels,
        ("xl/workbook.xml", one),
        ("xl/_rels/workbook.xml.rels", relationships(("rId1", "worksheet", "/xl/worksheets/Sheet1.xml"),
                                                     ("rId2", "sharedStrings", "strings/table.xml"))),
        ("xl/worksheets/Sheet1.xml", worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c>'
                                               '<c r="B1" t="s"><v>1</v></c></row>')),
        ("xl/strings/table.xml", DECL + f'<sst {S_NS}><si><t>Hello</t></si><si><t>World</t></si></sst>'),
    ])

    # The workbook itself elsewhere: only the package's relationships lead to it, and every
    # target of its own relationships starts from its folder.
    package("workbook-elsewhere.xlsx", [
        excel_content_types("book/main.xml", ["book/sheets/one.xml", "book/sheets/two.xml"], "book/table.xml"),
        ("_rels/.rels", relationships(("rId1", "officeDocument", "/book/main.xml"))),
        ("book/main.xml", linked_workbook('<sheet name="First" sheetId="1" r:id="s1"/>'
                                          '<sheet name="Second" sheetId="2" r:id="s2"/>')),
        ("book/_rels/main.xml.rels", relationships(("s1", "worksheet", "sheets/one.xml"),
                                                   ("s2", "worksheet", "../book/sheets/two.xml"),
                                                   ("t", "sharedStrings", "table.xml"))),
        ("book/sheets/one.xml", worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')),
        ("book/sheets/two.xml", worksheet('<row r="1"><c r="A1"><v>2</v></c></row>')),
        ("book/table.xml", DECL + f'<sst {S_NS}><si><t>from the table</t></si></sst>'),
    ])

    # A Japanese company name with its reading (a phonetic guide, rPh) in a shared string and in
    # an inline string: the reading is no part of the value.
    package("phonetic-guide.xlsx", [
        standard,
        package_rels,
        ("xl/workbook.xml", one),
        workbook_rels,
        ("xl/sharedStrings.xml", DECL + f'<sst {S_NS}><si><t>株式会社</t>'
                                        '<rPh sb="0" eb="4"><t>カブシキカイシャ</t></rPh>'
                                        '<phoneticPr fontId="1"/></si></sst>'),
        ("xl/worksheets/sheet1.xml", worksheet(
            '<row r="1"><c r="A1" t="s"><v>0</v></c>'
            '<c r="B1" t="inlineStr"><is><r><t>東京</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></is></c>'
            '</row>')),
    ])

    # Three of four cells written as CDATA: a shared string, an inline string and a value.
    package("cdata-cells.xlsx", [
        standard,
        package_rels,
        ("xl/workbook.xml", one),
        workbook_rels,
        ("xl/sharedStrings.xml", DECL + f'<sst {S_NS}><si><t><![CDATA[R&D]]></t></si></sst>'),
        ("xl/worksheets/sheet1.xml", worksheet(
            '<row r="1"><c r="A1" t="s"><v>0</v></c>'
            '<c r="B1" t="inlineStr"><is><t><![CDATA[a < b & c]]></t></is></c>'
            '<c r="C1"><v><![CDATA[42]]></v></c>'
            '<c r="D1"><v>7</v></c></row>')),
    ])

    # Literal line ends inside cell text: CR LF and a lone CR read as line feeds.
    package("line-ends.xlsx", [
        standard,
        package_rels,
        ("xl/workbook.xml", one),
        workbook_rels,
        ("xl/sharedStrings.xml", DECL + f'<sst {S_NS}><si><t>first\r\nsecond</t></si></sst>'),
        ("xl/worksheets/sheet1.xml", worksheet(
            '<row r="1"><c r="A1" t="s"><v>0</v></c>'
            '<c r="B1" t="inlineStr"><is><t>up\rdown&#13;kept</t></is></c></row>')),
    ])

    # What openpyxl, an independent reader, makes of them (line-ends.xlsx is checked by hand: its
    # values hold line feeds, which the snapshot's lines cannot be split at).
    for name in ["shared-strings-elsewhere.xlsx", "workbook-elsewhere.xlsx", "phonetic-guide.xlsx", "cdata-cells.xlsx"]:
        write_expected(name, {"sheets": xlsx_cells(path_of(name))})


def fidelity_powerpoint_fixtures():
    # A shape written twice, as a chart frame in the Choice and as a plain shape in the Fallback.
    shape = "<p:sp><p:txBody><a:p><a:r><a:t>Sales by region</a:t></a:r></a:p></p:txBody></p:sp>"
    body = ("<p:sp><p:txBody><a:p><a:r><a:t>Title</a:t></a:r></a:p></p:txBody></p:sp>"
            + alternate_content(shape, shape))
    package("alternate-content.pptx", [
        ("[Content_Types].xml", DECL + "<Types/>"),
        ("ppt/slides/slide1.xml", DECL + f"<p:sld {A_NS} {P_NS}><p:cSld><p:spTree>{body}</p:spTree></p:cSld></p:sld>"),
        ("ppt/slides/slide2.xml", slide([["Plain ", "<![CDATA[& more]]>"]])),
    ])


# ---------------------------------------------------------------- real producers

def docx_paragraph_texts(path):
    """python-docx's reading in document order: body paragraphs and the paragraphs of table
    cells (nested tables included), stripped, empty ones left out."""
    import docx
    from docx.table import Table
    from docx.text.paragraph import Paragraph

    document = docx.Document(path)
    texts = []

    def walk(parent, element):
        for child in element.iterchildren():
            tag = child.tag.rsplit("}", 1)[-1]
            if tag == "p":
                texts.append(Paragraph(child, parent).text)
            elif tag == "tbl":
                for row in Table(child, parent).rows:
                    for c in row.cells:
                        walk(c, c._tc)

    walk(document, document.element.body)
    return [t.strip() for t in texts if t.strip()]


def xlsx_cells(path):
    """openpyxl's reading: per sheet its name and the cells holding a value, with the formula
    text (without "=") and the cached value that Excel-compatible readers show."""
    import openpyxl

    formulas = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for ws in formulas.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                value = cached[ws.title][c.coordinate].value
                formula = None
                if c.data_type == "f":
                    formula = c.value[1:]
                cells.append({"ref": c.coordinate, "value": value, "formula": formula})
        sheets.append({"name": ws.title, "cells": cells})
    return sheets


def write_expected(name, value):
    with open(path_of(name + ".expected.json"), "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=2)
        f.write("\n")


WORD_TEXTS = [
    "季度报告 Quarterly report",
    "第一段：收入增长 12%，成本持平。",
    "Second paragraph with “quotes”, <angle> & ampersand.",
    "",
    "   Indented text keeps its inner  spacing   ",
]


def python_docx_file():
    import docx

    document = docx.Document()
    document.core_properties.created = datetime.datetime(2024, 1, 2)
    document.core_properties.modified = datetime.datetime(2024, 1, 2)
    document.add_heading(WORD_TEXTS[0], level=1)
    for text in WORD_TEXTS[1:]:
        document.add_paragraph(text)
    t = document.add_table(rows=2, cols=2)
    for r in range(2):
        for c in range(2):
            t.cell(r, c).text = f"单元格 {r + 1}-{c + 1}"
    inner = t.cell(1, 1).add_table(rows=1, cols=1)
    inner.cell(0, 0).text = "nested cell"
    p = document.add_paragraph("Run one, ")
    p.add_run("run two bold").bold = True
    p.add_run(" and run three.")
    name = "producer-python-docx.docx"
    document.save(path_of(name))
    write_expected(name, {"paragraphs": docx_paragraph_texts(path_of(name))})


def openpyxl_file():
    import openpyxl

    wb = openpyxl.Workbook()
    wb.properties.created = datetime.datetime(2024, 1, 2)
    ws = wb.active
    ws.title = "Figures"
    ws.append(["Item", "Amount", "Note"])
    ws.append(["Paper", 12, "A4 & A3"])
    ws.append(["Ink", 3.5, "<black>"])
    ws.append(["Total", "=SUM(B2:B3)", None])
    ws["D1"] = True
    other = wb.create_sheet("说明")
    other["A1"] = "中文说明"
    other["B2"] = -7
    wb.create_sheet("Empty")
    name = "producer-openpyxl.xlsx"
    wb.save(path_of(name))
    write_expected(name, {"sheets": xlsx_cells(path_of(name))})


def xlsxwriter_file():
    import xlsxwriter

    name = "producer-xlsxwriter.xlsx"
    wb = xlsxwriter.Workbook(path_of(name))
    wb.set_properties({"created": datetime.datetime(2024, 1, 2)})
    ws = wb.add_worksheet("Budget")
    bold = wb.add_format({"bold": True})
    ws.write_row(0, 0, ["Line", "Cost"])
    ws.write_row(1, 0, ["Rent", 1200])
    ws.write_row(2, 0, ["Power", 80.25])
    ws.write_formula(3, 1, "=SUM(B2:B3)", None, 1280.25)
    ws.write_rich_string(4, 0, "Rich ", bold, "text")
    ws.write_boolean(5, 0, False)
    ws.write_string(6, 0, "  spaced  ")
    ws2 = wb.add_worksheet("Second")
    ws2.write(0, 0, "R&D")
    wb.close()
    write_expected(name, {"sheets": xlsx_cells(path_of(name))})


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


SLIDE_TEXTS = [["Roadmap 2024", "Ship the viewer"], ["第二页", "R&D 预算"], []]


def libreoffice_files():
    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice not found: the committed LibreOffice files are kept")
        return
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        # (source file, its text, import filter or None, export filter)
        sources = {
            "docx": ("libreoffice.html", "<html><body><h1>LibreOffice heading</h1><p>First &amp; only paragraph.</p>"
                     "<p></p><table><tr><td>c1</td><td>c2</td></tr></table><p>中文段落</p></body></html>",
                     "HTML (StarWriter)", "docx:MS Word 2007 XML"),
            "xlsx": ("libreoffice.csv", "Name,Count\nalpha,1\n\"b,c\",2.5\n", None, "xlsx:Calc MS Excel 2007 XML"),
            "pptx": ("libreoffice.fodp", flat_presentation(
                [[t.replace("&", "&amp;") for t in texts] for texts in SLIDE_TEXTS]),
                None, "pptx:Impress MS PowerPoint 2007 XML"),
        }
        for ext, (source, text, import_filter, export_filter) in sources.items():
            with open(os.path.join(work, source), "w", encoding="utf-8") as f:
                f.write(text)
            command = [soffice, "-env:UserInstallation=" + profile, "--headless"]
            if import_filter:
                command.append("--infilter=" + import_filter)
            command += ["--convert-to", export_filter, "--outdir", work, os.path.join(work, source)]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            shutil.copyfile(os.path.join(work, "libreoffice." + ext), path_of("producer-libreoffice." + ext))
    write_expected("producer-libreoffice.docx", {"paragraphs": docx_paragraph_texts(path_of("producer-libreoffice.docx"))})
    write_expected("producer-libreoffice.xlsx", {"sheets": xlsx_cells(path_of("producer-libreoffice.xlsx"))})
    # No reader library for presentations ships in Debian: the expected outline is the deck's
    # own text as it was written into the source.
    write_expected("producer-libreoffice.pptx", {"slides": [" ".join(texts) for texts in SLIDE_TEXTS]})


def main():
    for old in glob.glob(path_of("*.docx")) + glob.glob(path_of("*.xlsx")) + glob.glob(path_of("*.pptx")):
        if not os.path.basename(old).startswith("producer-libreoffice."):
            os.remove(old)
    word_fixtures()
    excel_fixtures()
    powerpoint_fixtures()
    fidelity_word_fixtures()
    fidelity_excel_fixtures()
    fidelity_powerpoint_fixtures()
    python_docx_file()
    openpyxl_file()
    xlsxwriter_file()
    libreoffice_files()


if __name__ == "__main__":
    main()
