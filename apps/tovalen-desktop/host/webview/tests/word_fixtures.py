"""Word documents and pictures for the Word preview and the picture viewer: ordinary long
documents as office programs write them (a report of formatted paragraphs, a technical manual of
headings, lists and tables, a bid document of tables and pictures, a report of photographs, a
handbook of hundreds of pages, a table of thousands of rows), a
document with check boxes, ruby, lists and footnotes, a numbered Chinese requirements document, headings
numbered by their styles, code and listings laid out with spaces and tabs, a report with a chart,
a diagram and an embedded workbook, and pictures whose headers declare gigantic sizes. Written
with python-docx, the
standard library and GdkPixbuf (for JPEG photographs); nothing is downloaded."""
import functools
import io
import random
import re
import struct
import zipfile
import zlib
from xml.sax.saxutils import escape

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NAMESPACES = (f'xmlns:w="{W_NS}" '
              'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
              'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"')
WORDS = ("系统 应当 在 收到 请求 后 校验 参数 并 返回 结果 the service shall validate each field "
         "before it is stored 数据 记录 保存 日志 审计 接口 版本 兼容 性能 安全").split()


def sentence(rnd, words):
    return " ".join(rnd.choice(WORDS) for _ in range(words))


def rewrite_package(path, source, parts, extra=None):
    """Saves the python-docx `source` document to `path` with `parts` (name → bytes) in place
    of its own and `extra` parts added."""
    made = io.BytesIO()
    source.save(made)
    with zipfile.ZipFile(made) as package, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in package.infolist():
            out.writestr(item.filename, parts.get(item.filename, package.read(item.filename)))
        for name, data in (extra or {}).items():
            out.writestr(name, data)


def document_xml(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {NAMESPACES}>'
            f"<w:body>{body}<w:sectPr/></w:body></w:document>").encode()


def write_docx_body(path, body):
    """A Word package (python-docx's template: styles, numbering, settings) whose body is `body`."""
    import docx

    rewrite_package(path, docx.Document(), {"word/document.xml": document_xml(body)})


# ---- long documents as an office program writes them -----------------------------------

# The properties a word processor repeats on every paragraph and run: fonts for each script,
# sizes, languages, spacing and indents, as LibreOffice writes them.
RUN_PROPERTIES = ('<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Noto Serif CJK SC" '
                  'w:cs="Lohit Devanagari"/>{extra}<w:color w:val="000000"/><w:sz w:val="24"/><w:szCs w:val="24"/>'
                  '<w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="hi-IN"/>')
PARAGRAPH_PROPERTIES = ('<w:pPr><w:pStyle w:val="Normal"/><w:widowControl/><w:spacing w:before="0" w:after="140" '
                        'w:line="276" w:lineRule="auto"/><w:ind w:left="0" w:right="0" w:firstLine="480"/>'
                        '<w:jc w:val="both"/><w:rPr>' + RUN_PROPERTIES.format(extra="") + '</w:rPr></w:pPr>')


def formatted_paragraph(rnd, runs, style="Normal", words=4):
    """A paragraph of `runs` runs, each with its full run properties, some bold or italic."""
    body = []
    for i in range(runs):
        extra = ("<w:b/><w:bCs/>", "<w:i/><w:iCs/>", "", "")[i % 4]
        body.append(f'<w:r><w:rPr>{RUN_PROPERTIES.format(extra=extra)}</w:rPr>'
                    f'<w:t xml:space="preserve">{escape(sentence(rnd, words))} </w:t></w:r>')
    return f"<w:p>{PARAGRAPH_PROPERTIES.replace('Normal', style)}{''.join(body)}</w:p>"


def write_formatted_report(path, paragraphs=3600, runs=10, seed=1):
    """About 200 pages of formatted paragraphs, every run carrying its own properties."""
    rnd = random.Random(seed)
    write_docx_body(path, "".join(formatted_paragraph(rnd, runs) for _ in range(paragraphs)))


def write_manual(path, pages=195, seed=2):
    """A technical manual as a word processor saves it, its phrases repeating so that it packs
    small: per page a heading, formatted paragraphs, a numbered and a bulleted list and, every
    other page, a table."""
    rnd = random.Random(seed)
    phrases = [random.Random(seed + i) for i in range(12)]
    body = []
    for page in range(pages):
        # Each page draws its sentences from a dozen repeating sources, as boilerplate does.
        rnd = phrases[page % len(phrases)]
        rnd.seed(page % len(phrases))
        body.append(formatted_paragraph(rnd, 1, "Heading1" if page % 10 == 0 else "Heading2", 3))
        body.extend(formatted_paragraph(rnd, 3, words=8) for _ in range(14))
        body.extend(formatted_paragraph(rnd, 2, "ListNumber", 6) for _ in range(4))
        body.extend(formatted_paragraph(rnd, 2, "ListBullet", 6) for _ in range(2))
        if page % 2 == 0:
            cells = "".join(f"<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>{formatted_paragraph(rnd, 1, words=2)}</w:tc>"
                            for _ in range(4))
            body.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="8000" w:type="dxa"/></w:tblPr>'
                        + f"<w:tr>{cells}</w:tr>" * 4 + "</w:tbl>")
    write_docx_body(path, "".join(body))


def write_bid_document(path, pages=500, seed=3):
    """A bid document of about `pages` pages as a word processor saves it: per page a heading,
    formatted paragraphs and, every other page, a table of six rows; every tenth page a picture
    (five photographs of 800 × 600, each shown ten times)."""
    import docx
    from docx.shared import Inches

    source = docx.Document()
    for i in range(5):
        source.add_picture(io.BytesIO(photo_jpeg(800, 600, 100 + i, quality=70)), width=Inches(5))
    made = io.BytesIO()
    source.save(made)
    with zipfile.ZipFile(made) as package:
        template = package.read("word/document.xml").decode()
    # python-docx's own paragraphs of its pictures, under its root element with every namespace.
    pictures = [m.group(0) for m in re.finditer(r"<w:p>(?:(?!</w:p>).)*?<w:drawing>.*?</w:p>", template, re.S)]
    assert len(pictures) == 5, len(pictures)
    phrases = [random.Random(seed + i) for i in range(12)]
    body = []
    for page in range(pages):
        rnd = phrases[page % len(phrases)]
        rnd.seed(page % len(phrases))
        body.append(formatted_paragraph(rnd, 1, "Heading1" if page % 20 == 0 else "Heading2", 3))
        body.extend(formatted_paragraph(rnd, 3, words=8) for _ in range(10))
        if page % 2 == 0:
            cells = "".join(f"<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>{formatted_paragraph(rnd, 1, words=3)}</w:tc>"
                            for _ in range(4))
            body.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="8000" w:type="dxa"/></w:tblPr>'
                        + f"<w:tr>{cells}</w:tr>" * 6 + "</w:tbl>")
        if page % 10 == 5:
            body.append(pictures[(page // 10) % len(pictures)])
    body.append(text_paragraph("投标文件到此结束。"))
    root = template[:template.index("<w:body>")]
    rewrite_package(path, source, {"word/document.xml": f"{root}<w:body>{''.join(body)}<w:sectPr/></w:body></w:document>".encode()})


def write_handbook(path, pages=872, seed=4):
    """A handbook of `pages` pages saved small: per page a heading and a dozen paragraphs of plain
    runs, its words drawn from a small vocabulary; its last paragraph says where it ends."""
    rnd = random.Random(seed)
    body = []
    for page in range(pages):
        body.append(text_paragraph(f"第 {page + 1} 节 {escape(sentence(rnd, 3))}", "Heading2"))
        body.extend(text_paragraph(escape(sentence(rnd, 30))) for _ in range(12))
    body.append(text_paragraph("手册到此结束。"))
    write_docx_body(path, "".join(body))


def long_table_cell(row, column):
    return f"第{row}行第{column}列"


def write_long_table(path, rows=5000, columns=6):
    """A table of `rows` rows of `columns` short cells in Word's "Table Grid" style, written as
    python-docx writes one (a grid, each cell's width), between a paragraph before and after."""
    grid = "".join('<w:gridCol w:w="1440"/>' for _ in range(columns))
    row_xml = "".join(
        "<w:tr>" + "".join(f'<w:tc><w:tcPr><w:tcW w:w="1440" w:type="dxa"/></w:tcPr>'
                           f"<w:p><w:r><w:t>{long_table_cell(r, c)}</w:t></w:r></w:p></w:tc>" for c in range(1, columns + 1)) + "</w:tr>"
        for r in range(1, rows + 1))
    table = ('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/>'
             '<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/>'
             f"</w:tblPr><w:tblGrid>{grid}</w:tblGrid>{row_xml}</w:tbl>")
    write_docx_body(path, text_paragraph("表格之前的段落。") + table + text_paragraph("表格之后的段落。"))


def photo_jpeg(width, height, seed, quality=80):
    """A JPEG that compresses like a photograph (smooth areas and grain): about 1.1 MB at
    2400 × 1800."""
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib

    rnd = random.Random(seed)
    small_w, small_h = width // 16, height // 16
    base = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(rnd.randbytes(small_w * small_h * 3)),
                                           GdkPixbuf.Colorspace.RGB, False, 8, small_w, small_h, small_w * 3)
    photo = base.scale_simple(width, height, GdkPixbuf.InterpType.BILINEAR)
    grain_w, grain_h = width // 2, height // 2
    grain = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(rnd.randbytes(grain_w * grain_h * 3)),
                                            GdkPixbuf.Colorspace.RGB, False, 8, grain_w, grain_h, grain_w * 3)
    grain.composite(photo, 0, 0, width, height, 0, 0, 2, 2, GdkPixbuf.InterpType.NEAREST, 40)
    return photo.save_to_bufferv("jpeg", ["quality"], [str(quality)])[1]


def with_orientation(jpeg, orientation):
    """`jpeg` with an EXIF segment after its start that gives its `orientation` (6: turned a
    quarter clockwise when shown), as a phone writes a photo taken upright."""
    tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0)
    exif = b"Exif\x00\x00" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + jpeg[2:]


def write_pictures_docx(path, pictures, caption="图"):
    """A paragraph of text before each picture (bytes) and a caption after it; the pictures
    are drawn 6 inches wide."""
    import docx
    from docx.shared import Inches

    document = docx.Document()
    document.add_heading("图片报告", level=1)
    for i, picture in enumerate(pictures):
        document.add_paragraph(f"第 {i + 1} 节的说明文字。")
        document.add_picture(io.BytesIO(picture), width=Inches(6))
        document.add_paragraph(f"{caption} {i + 1}")
    document.add_paragraph("报告结束。")
    document.save(path)


def write_photo_report(path, photos=36, width=2400, height=1800):
    """A report of `photos` distinct photographs of about 1.1 MB each (40 MB for 36)."""
    write_pictures_docx(path, [photo_jpeg(width, height, seed) for seed in range(photos)], caption="照片")


# ---- what the preview must show of a document ------------------------------------------

def check_box(checked, label):
    """A check box as a content control, as Word writes one: its character in the content."""
    mark = "☒" if checked else "☐"
    return ('<w:p><w:sdt><w:sdtPr><w14:checkbox>'
            f'<w14:checked w14:val="{int(checked)}"/><w14:checkedState w14:val="2612" w14:font="MS Gothic"/>'
            '<w14:uncheckedState w14:val="2610" w14:font="MS Gothic"/></w14:checkbox></w:sdtPr>'
            f'<w:sdtContent><w:r><w:t>{mark}</w:t></w:r></w:sdtContent></w:sdt>'
            f'<w:r><w:t xml:space="preserve"> {label}</w:t></w:r></w:p>')


def legacy_check_box(checked, label):
    """A check box as a legacy form field (FORMCHECKBOX), which holds no character."""
    state = "<w:checked/>" if checked else ""
    return ('<w:p><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check"/><w:enabled/>'
            f'<w:checkBox><w:sizeAuto/><w:default w:val="0"/>{state}</w:checkBox></w:ffData></w:fldChar></w:r>'
            '<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>'
            f'<w:r><w:t xml:space="preserve"> {label}</w:t></w:r></w:p>')


def ruby(base, reading):
    return (f'<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val="center"/><w:hps w:val="10"/></w:rubyPr>'
            f'<w:rt><w:r><w:t>{reading}</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>{base}</w:t></w:r></w:rubyBase></w:ruby></w:r>')


def text_paragraph(text, style=None):
    properties = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>' if style else ""
    return f'<w:p>{properties}<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


FOOTNOTES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             f'<w:footnotes {NAMESPACES}>'
             '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>'
             '<w:footnote w:id="1"><w:p><w:r><w:t>第一条脚注。</w:t></w:r></w:p></w:footnote>'
             '<w:footnote w:id="2"><w:p><w:r><w:t>第二条脚注。</w:t></w:r></w:p></w:footnote>'
             '</w:footnotes>').encode()


def footnote_reference(number):
    return f'<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="{number}"/></w:r>'


def write_markup_docx(path):
    """Check boxes (content controls and legacy fields, checked and not), a name with its
    ruby, a numbered and a bulleted list, and two footnotes."""
    import docx

    source = docx.Document()
    body = "".join([
        text_paragraph("入职材料清单"),
        check_box(True, "已签署劳动合同"), check_box(False, "已提交体检报告"),
        legacy_check_box(True, "已领取工牌"), legacy_check_box(False, "已开通邮箱"),
        f'<w:p><w:r><w:t>姓名注音：</w:t></w:r>{ruby("张", "zhāng")}{ruby("伟", "wěi")}</w:p>',
        text_paragraph("第一步：填写表格", "ListNumber"), text_paragraph("第二步：提交材料", "ListNumber"),
        text_paragraph("第三步：等待审核", "ListNumber"),
        text_paragraph("带上身份证", "ListBullet"), text_paragraph("带上照片", "ListBullet"),
        f'<w:p><w:r><w:t>正文引用脚注</w:t></w:r>{footnote_reference(1)}<w:r><w:t>和另一条</w:t></w:r>{footnote_reference(2)}</w:p>',
    ])
    made = io.BytesIO()
    source.save(made)
    with zipfile.ZipFile(made) as package:
        relationships = package.read("word/_rels/document.xml.rels").decode()
        content_types = package.read("[Content_Types].xml").decode()
    relationships = relationships.replace(
        "</Relationships>",
        '<Relationship Id="rIdFootnotes" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" '
        'Target="footnotes.xml"/></Relationships>')
    content_types = content_types.replace(
        "</Types>",
        '<Override PartName="/word/footnotes.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>')
    rewrite_package(path, source, {"word/document.xml": document_xml(body),
                                   "word/_rels/document.xml.rels": relationships.encode(),
                                   "[Content_Types].xml": content_types.encode()},
                    extra={"word/footnotes.xml": FOOTNOTES})


# ---- pictures whose headers declare gigantic sizes -------------------------------------

@functools.lru_cache(maxsize=2)
def giant_png(width=20000, height=20000):
    """An RGB PNG of one colour: about 1.2 MB at 20000 × 20000, 1.2 GB of pixels once decoded.
    Made once per size for a test process (some 4 s of CPU each time): several rows use it."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    row = b"\x00" + bytes((0x4a, 0x90, 0xe2)) * width
    squeeze = zlib.compressobj(9)
    rows_at_once = max(1, (8 << 20) // len(row))
    block = row * rows_at_once
    pieces = []
    for start in range(0, height, rows_at_once):
        pieces.append(squeeze.compress(block if start + rows_at_once <= height else row * (height - start)))
    pieces.append(squeeze.flush())
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", b"".join(pieces)) + chunk(b"IEND", b""))


def write_giant_pictures_docx(path, count=4):
    """A small Word file of `count` pictures of 20000 × 20000 pixels."""
    picture = giant_png()
    write_pictures_docx(path, [picture] * count)


# ---- list numbers, headings numbered by their styles, spaces and tabs, left-out objects ----

def rewrite_docx(path, body, parts, relationships=""):
    """A Word package (python-docx's template) whose body is `body`, with `parts` (name → text)
    in place of the template's own or added, and `relationships` added to the document's."""
    import docx

    source = docx.Document()
    made = io.BytesIO()
    source.save(made)
    with zipfile.ZipFile(made) as package:
        rels = package.read("word/_rels/document.xml.rels").decode().replace("</Relationships>", relationships + "</Relationships>")
    replaced = {"word/document.xml": document_xml(body), "word/_rels/document.xml.rels": rels.encode()}
    with zipfile.ZipFile(made) as package:
        names = set(package.namelist())
    replaced.update({name: text.encode() for name, text in parts.items() if name in names})
    rewrite_package(path, source, replaced, extra={name: text.encode() for name, text in parts.items() if name not in names})


def level(ilvl, fmt, text, left=None, hanging=None, suffix=None, style=None, start=1):
    ind = f'<w:pPr><w:ind w:left="{left}" w:hanging="{hanging}"/></w:pPr>' if left is not None else ""
    suff = f'<w:suff w:val="{suffix}"/>' if suffix else ""
    link = f'<w:pStyle w:val="{style}"/>' if style else ""
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="{start}"/><w:numFmt w:val="{fmt}"/>{link}{suff}'
            f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>{ind}</w:lvl>')


def numbering_xml(*abstracts, nums=()):
    items = "".join(f'<w:abstractNum w:abstractNumId="{i}">{"".join(levels)}</w:abstractNum>' for i, levels in enumerate(abstracts))
    items += "".join(f'<w:num w:numId="{num_id}"><w:abstractNumId w:val="{abstract}"/></w:num>' for num_id, abstract in nums)
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:numbering {NAMESPACES}>{items}</w:numbering>'


def numbered(text, num_id, ilvl):
    return (f'<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="{ilvl}"/><w:numId w:val="{num_id}"/></w:numPr></w:pPr>'
            f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def write_numbered_docx(path):
    """A Chinese requirements document as Word numbers it: 一、 / （一） / 1. levels, a note paragraph and a
    table between items of the same list, which goes on counting after them."""
    chinese = [level(0, "chineseCounting", "%1、", suffix="nothing"),
               level(1, "chineseCounting", "（%2）", left=840, hanging=420, suffix="nothing"),
               level(2, "decimal", "%3.", left=1260, hanging=420)]
    body = "".join([
        numbered("总则", 1, 0), numbered("适用范围", 1, 1), numbered("本规范适用于新建项目。", 1, 2),
        numbered("改建项目参照执行。", 1, 2), numbered("术语", 1, 1), numbered("技术要求", 1, 0),
        numbered("一般规定", 1, 1),
        text_paragraph("注：以下各条为强制性条文，必须严格执行。"),
        '<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/></w:tblPr><w:tr><w:tc>'
        + numbered("表内条款", 1, 2) + "</w:tc></w:tr></w:tbl>",
        numbered("验收标准", 1, 0),
    ])
    rewrite_docx(path, body, {"word/numbering.xml": numbering_xml(chinese, nums=((1, 0),))})


HEADING_STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                  f'<w:styles {NAMESPACES}>'
                  '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
                  '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
                  '<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr></w:style>'
                  '<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Heading1"/>'
                  '<w:pPr><w:numPr><w:ilvl w:val="1"/></w:numPr><w:outlineLvl w:val="1"/></w:pPr></w:style>'
                  '<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Heading2"/>'
                  '<w:pPr><w:numPr><w:ilvl w:val="2"/></w:numPr><w:outlineLvl w:val="2"/></w:pPr></w:style>'
                  '</w:styles>')


def write_enumerated_headings(path):
    """Headings numbered only through their styles, each based on the one above (1 / 1.1 / 1.1.1),
    with body text between them."""
    levels = [level(0, "decimal", "%1", style="Heading1"), level(1, "decimal", "%1.%2", style="Heading2"),
              level(2, "decimal", "%1.%2.%3", style="Heading3")]
    body = "".join([
        text_paragraph("H1", "Heading1"), text_paragraph("H2", "Heading2"), text_paragraph("H3", "Heading3"),
        text_paragraph("正文段落。"), text_paragraph("H3", "Heading3"), text_paragraph("H2", "Heading2"),
        text_paragraph("H1", "Heading1"), text_paragraph("H2", "Heading2"),
    ])
    rewrite_docx(path, body, {"word/numbering.xml": numbering_xml(levels, nums=((1, 0),)), "word/styles.xml": HEADING_STYLES})


def write_layout_docx(path):
    """Code and an aligned listing whose runs of spaces and tabs carry the layout, and a long
    paragraph that must still wrap."""
    lines = ["def main():", "    for item in items:", "        print(item)",
             "eth0      Link encap:Ethernet  HWaddr 00:16:3e:00:00:01",
             "名称\t类型\t说明", "id\tint\t主键"]
    body = "".join(f'<w:p><w:r><w:t xml:space="preserve">{escape(line)}</w:t></w:r></w:p>'
                   if "\t" not in line else
                   "<w:p>" + "<w:r><w:tab/></w:r>".join(f'<w:r><w:t xml:space="preserve">{escape(cell)}</w:t></w:r>' for cell in line.split("\t")) + "</w:p>"
                   for line in lines)
    body += text_paragraph("长段落：" + "这是一个需要自动换行的很长的段落，" * 30)
    rewrite_docx(path, body, {})


GRAPHIC = ('<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
           '<wp:extent cx="5486400" cy="3200400"/><wp:docPr id="{id}" name="{name}"/>'
           '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="{uri}">{inner}</a:graphicData>'
           '</a:graphic></wp:inline></w:drawing></w:r>')
CHART_GRAPHIC = GRAPHIC.format(id=1, name="图表 1", uri="http://schemas.openxmlformats.org/drawingml/2006/chart",
                               inner='<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rIdChart1"/>')
DIAGRAM_GRAPHIC = GRAPHIC.format(id=2, name="图示 2", uri="http://schemas.openxmlformats.org/drawingml/2006/diagram",
                                 inner='<dgm:relIds xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" '
                                       'r:dm="rIdDm" r:lo="rIdLo" r:qs="rIdQs" r:cs="rIdCs"/>')
# An embedded workbook as LibreOffice writes it: a VML shape with its preview picture, and the object.
OLE_OBJECT = ('<w:r><w:object xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office">'
              '<v:shape id="ole1" style="width:300pt;height:120pt" o:ole=""><v:imagedata r:id="rIdPreview" o:title=""/></v:shape>'
              '<o:OLEObject Type="Embed" ProgID="Excel.Sheet.12" ShapeID="ole1" DrawAspect="Content" ObjectID="_1" r:id="rIdOle"/>'
              '</w:object></w:r>')
CHART_PART = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart">'
              '<c:chart><c:plotArea><c:layout/></c:plotArea></c:chart></c:chartSpace>')


def write_objects_docx(path):
    """A chart, a SmartArt diagram and an embedded workbook, each between two lines of text."""
    body = "".join([
        text_paragraph("图表之前"), f"<w:p>{CHART_GRAPHIC}</w:p>", text_paragraph("组织结构之前"),
        f"<w:p>{DIAGRAM_GRAPHIC}</w:p>", text_paragraph("表格对象之前"), f"<w:p>{OLE_OBJECT}</w:p>", text_paragraph("文末"),
    ])
    relationships = ('<Relationship Id="rIdChart1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" '
                     'Target="charts/chart1.xml"/>'
                     '<Relationship Id="rIdPreview" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" '
                     'Target="media/preview1.emf"/>'
                     '<Relationship Id="rIdOle" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/package" '
                     'Target="embeddings/sheet1.xlsx"/>')
    rewrite_docx(path, body, {"word/charts/chart1.xml": CHART_PART, "word/media/preview1.emf": "EMF", "word/embeddings/sheet1.xlsx": "PK"},
                 relationships)


# ---- conversions the pre-pass once read quadratically ------------------------------------

def write_style_of_brackets_docx(path, count=4_000_000):
    """A paragraph whose style's name is `count` ">" characters: some 4 KB packed."""
    write_docx_body(path, f'<w:p><w:pPr><w:pStyle w:val="{">" * count}"/></w:pPr><w:r><w:t>样式名很长的段落</w:t></w:r></w:p>')


def write_attribute_text_docx(path, count=400_000):
    """A paragraph whose style element holds `count` characters of attribute text without "=",
    before its value."""
    write_docx_body(path, f'<w:p><w:pPr><w:pStyle {"a" * count} w:val="Normal"/></w:pPr><w:r><w:t>属性很长的段落</w:t></w:r></w:p>')


def write_field_of_spaces_docx(path, count=400_000):
    """A check box field whose instruction is `count` spaces before its name."""
    field = lambda kind: f'<w:r><w:fldChar w:fldCharType="{kind}"/></w:r>'
    write_docx_body(path, f'<w:p>{field("begin")}<w:r><w:instrText xml:space="preserve">{" " * count}FORMCHECKBOX</w:instrText></w:r>'
                          f'{field("end")}<w:r><w:t>字段很长的段落</w:t></w:r></w:p>')

