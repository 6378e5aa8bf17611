#!/usr/bin/python3
"""Writes the PDF fixtures of the PDF snapshot tests into this folder.

The PDFs are written by hand (no PDF library needed) so that every byte is known:
  five-pages.pdf          pages 1, 2 and 4 carry text, pages 3 and 5 only an image
  locked.pdf              five-pages.pdf encrypted with a user password (qpdf)
  owner-password.pdf      five-pages.pdf encrypted with an owner password only: opens freely
  plain-text.pdf          a text file that merely carries the .pdf extension
  corrupt.pdf             a PDF header followed by noise, no objects at all
  truncated.pdf           the first half of five-pages.pdf: the pages are there, the catalog is not
  broken-page-tree.pdf    three pages announced, the middle kid points at an object that does not exist
  empty-page-tree.pdf     a well-formed document whose page tree has no pages
  crop-boxes.pdf          text outside the crop box (line numbers in the margin), a media box
                          that does not start at 0 0, and a crop box beside the media box
  cjk-collections.pdf     Chinese (simplified and traditional), Japanese and Korean text in the
                          standard CID fonts, not embedded, as reportlab and office programs write
                          them: the reader needs poppler's character data (poppler-data) to read it

Run it with Debian's python3 from any folder; qpdf must be installed.
"""

import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


class Pdf:
    """Objects numbered from 1, written in the order given, with a classic xref table."""

    def __init__(self):
        self.objects = {}
        self.order = []

    def add(self, num, body):
        if isinstance(body, str):
            body = body.encode("latin-1")
        self.objects[num] = body
        self.order.append(num)

    def stream(self, num, dictionary, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        head = "<< %s /Length %d >>\nstream\n" % (dictionary, len(data))
        self.add(num, head.encode("latin-1") + data + b"\nendstream")

    def bytes(self, root=1):
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num in self.order:
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        size = max(self.objects) + 1
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for num in range(1, size):
            if num in offsets:
                out += b"%010d 00000 n \n" % offsets[num]
            else:
                out += b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref)
        return bytes(out)


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def text_content(lines):
    ops = ["BT", "/F1 14 Tf", "16 TL", "72 720 Td"]
    for line in lines:
        ops.append(pdf_string(line) + " Tj T*")
    ops.append("ET")
    return "\n".join(ops)


IMAGE_CONTENT = "q 468 0 0 648 72 72 cm /Im1 Do Q"

# Text of the pages that carry a text layer; None marks an image-only page. The text uses
# WinAnsiEncoding, so "é" and "ü" come back from the reader as two-byte UTF-8.
FIVE_PAGES = [
    ["Tovalen PDF fixture, page one.", "Caf\xe9 men\xfc (second line)"],
    ["Page two starts here.", "It has a second line,", "and a third."],
    None,
    ["Page four: the last text page."],
    None,
]


def five_pages(catalog_last=False):
    """Catalog 1, page tree 2, font 3, image 4, then page n as object 10+2n with content 11+2n."""
    pdf = Pdf()
    kids = " ".join("%d 0 R" % (10 + 2 * n) for n in range(1, len(FIVE_PAGES) + 1))
    catalog = "<< /Type /Catalog /Pages 2 0 R >>"
    tree = "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(FIVE_PAGES))
    if not catalog_last:
        pdf.add(1, catalog)
        pdf.add(2, tree)
    pdf.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    gray = bytes((x * 37 + y * 91) % 256 for y in range(16) for x in range(16))
    pdf.stream(4, "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8", gray)
    for n, lines in enumerate(FIVE_PAGES, start=1):
        page, content = 10 + 2 * n, 11 + 2 * n
        if lines is None:
            resources = "<< /XObject << /Im1 4 0 R >> >>"
            data = IMAGE_CONTENT
        else:
            resources = "<< /Font << /F1 3 0 R >> >>"
            data = text_content(lines)
        pdf.add(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s "
                "/Contents %d 0 R >>" % (resources, content))
        pdf.stream(content, "", data)
    if catalog_last:
        pdf.add(2, tree)
        pdf.add(1, catalog)
    return pdf.bytes()


def broken_page_tree():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [10 0 R 99 0 R 12 0 R] /Count 3 >>")
    pdf.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    for page, content, line in [(10, 11, "First page of three."), (12, 13, "Third page of three.")]:
        pdf.add(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content)
        pdf.stream(content, "", text_content([line]))
    return pdf.bytes()


def empty_page_tree():
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [] /Count 0 >>")
    return pdf.bytes()


def crop_boxes():
    """Three pages whose text lies where a reader that keeps only the crop box loses it."""
    pdf = Pdf()
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>")
    pdf.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")

    def placed(x, y, line):
        return "BT /F1 12 Tf %d %d Td %s Tj ET" % (x, y, pdf_string(line))

    pages = [
        # Line numbers in the left margin, cut off by the crop box as a printed book does.
        ("/MediaBox [0 0 612 792] /CropBox [60 0 612 792]",
         [placed(20, 700, "17"), placed(72, 700, "Body text of the book."), placed(20, 680, "18"),
          placed(72, 680, "A second line.")]),
        # The media box starts at 200 200: the page's boxes are not at the origin.
        ("/MediaBox [200 200 812 992]",
         [placed(210, 900, "Near the left edge."), placed(500, 860, "In the middle.")]),
        # The crop box lies beside the media box: nothing of the page is inside it.
        ("/MediaBox [0 0 612 792] /CropBox [700 0 900 200]", [placed(72, 700, "Text on a page cropped away.")]),
    ]
    for n, (boxes, ops) in enumerate(pages):
        page, content = 10 + 2 * n, 11 + 2 * n
        pdf.add(page, "<< /Type /Page /Parent 2 0 R %s /Resources << /Font << /F1 3 0 R >> >> "
                "/Contents %d 0 R >>" % (boxes, content))
        pdf.stream(content, "", "\n".join(ops))
    return pdf.bytes()


# The four standard character collections, each with a standard font that a PDF may name without
# embedding it, a text in a Unicode encoding (UCS-2) and one in the collection's legacy encoding.
CJK_COLLECTIONS = [
    ("GB1", "STSong-Light", "UniGB-UCS2-H", "简体中文：这是一段测试文字。", "GBK-EUC-H", "gbk", "第二行用国标编码。"),
    ("CNS1", "MSung-Light", "UniCNS-UCS2-H", "繁體中文：這是一段測試文字。", "ETen-B5-H", "big5", "第二行用大五碼。"),
    ("Japan1", "HeiseiMin-W3", "UniJIS-UCS2-H", "日本語のテキスト：カタカナと漢字。", "90ms-RKSJ-H", "cp932",
     "二行目はシフトJIS。"),
    ("Korea1", "HYSMyeongJo-Medium", "UniKS-UCS2-H", "한국어 텍스트: 시험 문장입니다.", "KSCms-UHC-H", "cp949",
     "둘째 줄은 완성형 부호."),
]


def cjk_collections():
    """One page per collection, then one page that mixes all eight fonts with a Latin line.

    Each font is a Type0 font over a CIDFontType0 with a font descriptor and no font file, and no
    ToUnicode map: the text is found only through the named CMap and the collection's CID to
    Unicode table. The ASCII range (CIDs 1 to 95 in every collection) is half width, so that
    a space between Korean words is not taken for a gap between columns.
    """
    pdf = Pdf()
    pdf.add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    fonts = []  # (resource name, object, python codec or None for UCS-2, text)
    num = 20
    for ordering, base, ucs2, text, legacy, codec, legacy_text in CJK_COLLECTIONS:
        descriptor = num
        pdf.add(descriptor, "<< /Type /FontDescriptor /FontName /%s /Flags 6 /FontBBox [-25 -254 1000 880] "
                "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>" % base)
        cid = num + 1
        pdf.add(cid, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (%s) /Supplement 2 >> /FontDescriptor %d 0 R /DW 1000 /W [1 95 500] >>" % (base, ordering, descriptor))
        for offset, (cmap, enc, line) in enumerate([(ucs2, None, text), (legacy, codec, legacy_text)]):
            pdf.add(num + 2 + offset, "<< /Type /Font /Subtype /Type0 /BaseFont /%s-%s /Encoding /%s "
                    "/DescendantFonts [%d 0 R] >>" % (base, cmap, cmap, cid))
            fonts.append(("C%d" % len(fonts), num + 2 + offset, enc, line))
        num += 4

    def shown(font, y):
        name, _, enc, line = font
        data = line.encode("utf-16-be") if enc is None else line.encode(enc)
        return "BT /%s 18 Tf 72 %d Td <%s> Tj ET" % (name, y, data.hex().upper())

    pages = [[shown(fonts[2 * n], 700), shown(fonts[2 * n + 1], 670)] for n in range(len(CJK_COLLECTIONS))]
    pages.append(["BT /F1 14 Tf 72 740 Td (All four collections on one page:) Tj ET"] +
                 [shown(font, 700 - 30 * i) for i, font in enumerate(fonts)])
    resources = "<< /Font << /F1 3 0 R %s >> >>" % " ".join("/%s %d 0 R" % (f[0], f[1]) for f in fonts)
    kids = []
    for n, ops in enumerate(pages):
        page, content = 100 + 2 * n, 101 + 2 * n
        kids.append("%d 0 R" % page)
        pdf.add(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R >>"
                % (resources, content))
        pdf.stream(content, "", "\n".join(ops))
    pdf.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids)))
    return pdf.bytes()


def corrupt():
    noise = random.Random(20240611)
    return b"%PDF-1.7\n" + bytes(noise.randrange(256) for _ in range(2048))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def encrypt(source, target, user, owner):
    path = os.path.join(HERE, target)
    if os.path.exists(path):
        os.remove(path)
    # AES-256 draws random salts, so these two files differ byte-wise from run to run; what the
    # tests rely on (locked or not, the pages' text) does not.
    subprocess.run(["qpdf", "--static-id", "--encrypt", user, owner, "256", "--",
                    os.path.join(HERE, source), path], check=True)


def main():
    five = five_pages()
    write("five-pages.pdf", five)
    encrypt("five-pages.pdf", "locked.pdf", "user-secret", "owner-secret")
    encrypt("five-pages.pdf", "owner-password.pdf", "", "owner-secret")
    write("plain-text.pdf", "这不是 PDF，只是一个文本文件。\nJust text with a .pdf name.\n".encode("utf-8"))
    write("corrupt.pdf", corrupt())
    last = five_pages(catalog_last=True)
    write("truncated.pdf", last[: len(last) // 2])
    write("broken-page-tree.pdf", broken_page_tree())
    write("empty-page-tree.pdf", empty_page_tree())
    write("crop-boxes.pdf", crop_boxes())
    write("cjk-collections.pdf", cjk_collections())
    return 0


if __name__ == "__main__":
    sys.exit(main())
