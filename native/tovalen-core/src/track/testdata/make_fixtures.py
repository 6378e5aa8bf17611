#!/usr/bin/python3
"""Writes the Word fixtures of the track-changes writer tests into this folder.

Run with Debian's /usr/bin/python3 (its zipfile module, and python3-docx for the document a
real producer writes).

Each success case NAME comes as three files: NAME.docx, the patch NAME.patch.json, and
NAME.accepted.docx, the same document built again with the patch's replacements made by hand,
so that a test can compare a Word reader's view of the tracked copy (changes accepted) with
that reader's view of NAME.accepted.docx, and its view with changes rejected with NAME.docx.

The hand-made packages are deterministic (fixed time stamps), each named after what it shows.
"""
import hashlib
import json
import os
import zipfile

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2024, 1, 2, 3, 4, 6)
W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
CONTENT_TYPES = (
    DECL
    + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/settings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
    "</Types>"
)
ROOT_RELS = (
    DECL
    + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>'
)
DOCUMENT_RELS = (
    DECL
    + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" '
    'Target="settings.xml"/></Relationships>'
)


def path_of(name):
    return os.path.join(HERE, name)


def write_patch(name, changes, sha_of=None, **extra):
    patch = {"version": 1, "action_id": "document.apply-track-changes"}
    if sha_of:
        with open(path_of(sha_of), "rb") as f:
            patch["expected_input_sha256"] = hashlib.sha256(f.read()).hexdigest()
    patch.update(extra)
    patch["changes"] = changes
    with open(path_of(name), "w", encoding="utf-8") as f:
        json.dump(patch, f, ensure_ascii=False, indent=2)
        f.write("\n")


def replace(old, new, reason=None):
    change = {"op": "replace_text", "old": old, "new": new}
    if reason is not None:
        change["reason"] = reason
    return change


def apply_by_hand(texts, changes):
    """Each change replaces the one text equal to its old text; the texts are the runs' texts in
    document order, so the accepted document is built from the returned list."""
    texts = list(texts)
    for change in changes:
        hits = [i for i, t in enumerate(texts) if t == change["old"]]
        assert len(hits) == 1, (change, hits)
        texts[hits[0]] = change["new"]
    return texts


# ---------------------------------------------------------------- a real producer

def python_docx_document(name, texts):
    """Paragraphs, a bold run, a run with spaces at both ends and a table, in this order of
    texts: title, p1 run 1, p1 run 2 (bold), p2, cell a, cell b, last."""
    d = docx.Document()
    d.add_heading(texts[0], level=1)
    p = d.add_paragraph()
    p.add_run(texts[1])
    bold = p.add_run(texts[2])
    bold.bold = True
    bold.font.size = Pt(14)
    d.add_paragraph(texts[3])
    table = d.add_table(rows=1, cols=2)
    table.rows[0].cells[0].text = texts[4]
    table.rows[0].cells[1].text = texts[5]
    d.add_paragraph(texts[6])
    d.save(path_of(name))


def report_fixtures():
    texts = ["Quarterly report", "Revenue grew ", "by twelve percent", " padded words ",
             "Cell A1", "R&D budget", "Closing remarks"]
    python_docx_document("report.docx", texts)
    changes = [
        replace("by twelve percent", "by 12 %", "numbers as digits"),
        replace("R&D budget", "R&D <budget> \"2024\""),
        replace(" padded words ", " spaced words "),
        replace("Closing remarks", "Final remarks"),
        # An empty new text deletes the node's text.
        replace("Cell A1", ""),
    ]
    write_patch("report.patch.json", changes, sha_of="report.docx")
    python_docx_document("report.accepted.docx", apply_by_hand(texts, changes))


def quotes_document(name, texts):
    """What lxml writes, as Word does: apostrophes and double quotes stored literally (">" and
    "&" as entities). Texts: four plain paragraphs, then two runs whose properties hold a
    tracked formatting change (w:rPrChange, holding the properties as they were in a w:rPr of
    their own), the second with a tab before its text."""
    d = docx.Document()
    for text in texts[:4]:
        d.add_paragraph(text)
    for number, text in enumerate(texts[4:]):
        run = d.add_paragraph().add_run(text)
        run.bold = True
        change = OxmlElement("w:rPrChange")
        change.set(qn("w:id"), str(7 + number))
        change.set(qn("w:author"), "Earlier Editor")
        change.set(qn("w:date"), "2024-01-02T03:04:05Z")
        before = OxmlElement("w:rPr")
        before.append(OxmlElement("w:i"))
        change.append(before)
        run._r.get_or_add_rPr().append(change)
    d.save(path_of(name))


def quotes_fixtures():
    texts = ["n'a pas", 'say "hi"', "a > b", "Tom & Jerry's", "Made bold later", "\tIt's bold now"]
    quotes_document("quotes.docx", texts)
    changes = [
        replace("n'a pas", "n'a plus"),
        replace('say "hi"', "say 'bye' & \"go\""),
        replace("a > b", "a >= b"),
        replace("Tom & Jerry's", "Tom's"),
        replace("Made bold later", "Made \"bold\" later"),
        replace("It's bold now", "It isn't"),
    ]
    write_patch("quotes.patch.json", changes, sha_of="quotes.docx")
    accepted = apply_by_hand(texts[:5] + ["It's bold now"], changes)
    quotes_document("quotes.accepted.docx", accepted[:5] + ["\t" + accepted[5]])


# ---------------------------------------------------------------- hand-made packages

def package(name, document, settings=None):
    entries = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", ROOT_RELS)]
    if settings is not None:
        entries.append(("word/_rels/document.xml.rels", DOCUMENT_RELS))
    entries.append(("word/document.xml", document))
    if settings is not None:
        entries.append(("word/settings.xml", settings))
    with zipfile.ZipFile(path_of(name), "w") as z:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=STAMP)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode())


def word_document(body):
    return DECL + f"<w:document {W_NS}><w:body>{body}<w:sectPr/></w:body></w:document>"


def settings_part(inner=""):
    return DECL + f"<w:settings {W_NS}><w:zoom w:percent=\"100\"/>{inner}</w:settings>"


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def edge_body(texts):
    """Runs whose stored forms differ: run properties with a preserved-space text node, an
    ampersand, an escaped apostrophe, a bookmark with w:id 41 around a run, a literal
    apostrophe, a tab before the text, two text nodes in one run (and after a self-closing run,
    which cannot be split), a text twice, and a text that occurs only inside a longer one. `texts` are the first five texts (the ones the patch may
    change)."""
    preserved, ampersand, apostrophe, bookmarked, plain = texts
    return (
        "<w:p><w:r><w:rPr><w:b/><w:rFonts w:ascii=\"Arial\"/></w:rPr>"
        f"<w:t xml:space=\"preserve\">{esc(preserved)}</w:t></w:r>"
        f"<w:r><w:t>{esc(ampersand)}</w:t></w:r></w:p>"
        f"<w:p><w:r><w:t>{esc(apostrophe)}</w:t></w:r></w:p>"
        "<w:p><w:bookmarkStart w:id=\"41\" w:name=\"mark\"/>"
        f"<w:r><w:t>{esc(bookmarked)}</w:t></w:r><w:bookmarkEnd w:id=\"41\"/></w:p>"
        f"<w:p><w:r>\n  <w:t>{esc(plain)}</w:t>\n</w:r></w:p>"
        "<w:p><w:r><w:t>it's literal</w:t></w:r></w:p>"
        "<w:p><w:r><w:tab/><w:t>after tab</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>first node</w:t><w:t>second node</w:t></w:r></w:p>"
        "<w:p><w:r/><w:r><w:t>first self</w:t><w:t>second self</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>twice</w:t></w:r><w:r><w:t>twice</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>a longer text node</w:t></w:r></w:p>"
    )


def edge_fixtures():
    texts = [" keep spaces ", "A & B", "can't stop", "Marked text", "Plain words"]
    settings = settings_part('<w:trackRevisions w:val="false"/>')
    package("edge-runs.docx", word_document(edge_body(texts)), settings)
    changes = [
        replace(" keep spaces ", " kept spaces "),
        replace("A & B", "A and B"),
        replace("can't stop", "cannot stop"),
        replace("Marked text", "Marked <text>"),
        replace("Plain words", "Plain & simple"),
    ]
    write_patch("edge-runs.patch.json", changes)
    package("edge-runs.accepted.docx", word_document(edge_body(apply_by_hand(texts, changes))), settings)

    # Nothing but a document part: no settings part, no w:id anywhere.
    package("no-settings.docx", word_document("<w:p><w:r><w:t>Only text</w:t></w:r></w:p>"))
    # A settings part without w:trackRevisions.
    package("plain-settings.docx", word_document("<w:p><w:r><w:t>Only text</w:t></w:r></w:p>"), settings_part())

    # A self-closing run at the end of one paragraph: by the byte rule its "run" reaches into
    # the next paragraph, up to the end of that paragraph's first run.
    package("self-closing-run.docx", word_document(
        "<w:p><w:r><w:t>before</w:t></w:r><w:r/></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>"))
    # The same inside one paragraph: the span is still whole markup and is rewritten.
    package("self-closing-same-paragraph.docx", word_document(
        "<w:p><w:r/><w:r><w:t>after</w:t></w:r></w:p>"))
    # A run holding a text box: the first "<w:t" of its "run" (which ends with the box's first
    # run) is w:txbxContent, so the boxed text is never matched.
    package("text-box.docx", word_document(
        "<w:p><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>"
        "<w:p><w:r><w:t>boxed</w:t></w:r></w:p>"
        "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"))
    # A phonetic guide: its run holds the guide's own runs, so the "run" ends inside w:rt.
    package("ruby.docx", word_document(
        "<w:p><w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr>"
        "<w:rt><w:r><w:t>zi</w:t></w:r></w:rt>"
        "<w:rubyBase><w:r><w:t>字</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>"))
    # The largest revision id a 32-bit counter holds is already taken.
    package("max-revision-id.docx", word_document(
        "<w:p><w:bookmarkStart w:id=\"4294967295\" w:name=\"m\"/><w:r><w:t>text</w:t></w:r>"
        "<w:bookmarkEnd w:id=\"4294967295\"/></w:p>"))
    # A document part that is not well-formed to begin with (an element left open).
    package("unclosed-paragraph.docx", DECL + f"<w:document {W_NS}><w:body>"
            "<w:p><w:r><w:t>text</w:t></w:r></w:body></w:document>")


def run_shapes_body(texts):
    """Text nodes beside the elements a run may hold with them (a tab, a break, a carriage
    return, a non-breaking and a soft hyphen, a symbol), before, after and between, several in
    one run, with run properties. `texts` are the texts of the nodes, in document order."""
    (intro, name, broken, carriage, well, known, hyph, enation, smile, left, middle, right) = texts
    return (
        f"<w:p><w:r><w:t xml:space=\"preserve\">{esc(intro)}</w:t></w:r>"
        f"<w:r><w:tab/><w:t>{esc(name)}</w:t></w:r></w:p>"
        f"<w:p><w:r><w:br/><w:t>{esc(broken)}</w:t></w:r></w:p>"
        f"<w:p><w:r w:rsidR=\"00A1\"><w:t>{esc(carriage)}</w:t><w:cr/></w:r></w:p>"
        f"<w:p><w:r><w:t>{esc(well)}</w:t><w:noBreakHyphen/><w:t>{esc(known)}</w:t></w:r></w:p>"
        f"<w:p><w:r><w:t>{esc(hyph)}</w:t><w:softHyphen/><w:t>{esc(enation)}</w:t></w:r></w:p>"
        "<w:p><w:r><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>"
        f"<w:t xml:space=\"preserve\">{esc(smile)}</w:t></w:r></w:p>"
        f"<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>{esc(left)}</w:t><w:tab/><w:t>{esc(middle)}</w:t>"
        f"<w:tab/><w:t>{esc(right)}</w:t></w:r></w:p>"
    )


def run_shapes_fixtures():
    texts = ["Intro ", "Name", "broken line", "carriage", "well", "known", "hyph", "enation", " smile",
             "left", "middle", "right"]
    package("run-shapes.docx", word_document(run_shapes_body(texts)), settings_part())
    changes = [
        replace("Name", "Title"),
        replace("broken line", "mended line"),
        replace("carriage", "wagon"),
        replace("known", "liked"),
        replace("hyph", "Hyph"),
        replace(" smile", " grin"),
        replace("middle", "centre"),
        # A node of the run split by the change before: found in the run left after it.
        replace("right", "R & R"),
        replace("left", "L"),
    ]
    write_patch("run-shapes.patch.json", changes)
    package("run-shapes.accepted.docx", word_document(run_shapes_body(apply_by_hand(texts, changes))),
            settings_part())


def main():
    report_fixtures()
    quotes_fixtures()
    edge_fixtures()
    run_shapes_fixtures()


if __name__ == "__main__":
    main()
