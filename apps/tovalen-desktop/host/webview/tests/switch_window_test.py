#!/usr/bin/python3
"""PDFs while the user moves on quickly, in the real window: workspaces switched back and forth
while a Chinese PDF is still being opened and drawn, one PDF opened after another, and a viewer
that fails outright. Each time the shell must stay, the next file must be shown, and a failure
must end as the viewer's own line in place of the document.

Run by ctest, one class per test entry:  python3 switch_window_test.py QuickSwitchTests
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_fixtures as fx  # noqa: E402
from panel_window_test import wait_until  # noqa: E402
from window_session import Window, module_display  # noqa: E402

display = None

OPEN_BUTTON = "//button[normalize-space(text())='打开文件…']"
AFTER_TEXT = "之后打开的文件照常显示。"


setUpModule, tearDownModule = module_display(__name__)


def write_busy_cjk_pdf(path, pages=6, lines=36):
    """Pages of Chinese lines in STSong-Light, not embedded: opening and drawing a page keeps
    the PDF worker busy for a while (it asks the page for the character maps and lays out
    every glyph), which is when a document closed by a switch is still being taken down."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [4 0 R] >>",
               4: b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
                  b"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor 5 0 R /DW 1000 >>",
               5: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
                  b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>"}
    sentence = "甲方应按照合同约定的时间和方式向乙方支付全部款项并承担相应责任"
    kids = []
    number = 6
    for page in range(pages):
        text = "".join(f"BT /F1 12 Tf 40 {800 - 20 * i} Td <{(sentence[i % 7:] + sentence[:i % 7]).encode('utf-16-be').hex()}> Tj ET "
                       for i in range(lines)).encode()
        objects[number + 1] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
        objects[number] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                           f"/Resources << /Font << /F1 3 0 R >> >> /Contents {number + 1} 0 R >>").encode()
        kids.append(number)
        number += 2
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{k} 0 R" for k in kids), len(kids))).encode()
    fx.write_pdf_objects(path, objects)


# Page script: the shell is still there (a page whose React tree was torn down is white).
SHELL_ALIVE = "document.querySelector('header [data-workspace]') !== null"
# Page script (an async body over a list of steps): each step clicks a workspace's button, or
# the open button whose dialog answers the step's file; the next step comes as soon as the panel
# starts drawing that file's page (its canvas sized to the page), or a frame or two later, which is
# while the document just closed is still being taken down. It answers null, or what went wrong
# at which step: the shell gone, or a failure line in place of the page.
QUICK_STEPS = (
    "const [steps] = args, frame = () => new Promise((r) => requestAnimationFrame(r));"
    f"const alive = () => {SHELL_ALIVE};"
    "const failure = () => document.querySelector('[data-viewer-failure]')?.textContent;"
    "const shown = () => document.querySelector('[data-tovalen-source]')?.textContent;"
    "for (let i = 0; i < steps.length; i++) {"
    "  const [kind, value] = steps[i];"
    "  if (kind === 'workspace') document.querySelector(`[data-workspace=\"${value}\"]`).click();"
    "  else Array.from(document.querySelectorAll('header button')).find((b) => b.textContent.trim() === '打开文件…').click();"
    "  const started = () => (kind !== 'open' || shown() === value) && document.querySelector('canvas')?.width === 892;"
    "  for (let f = 0; f < 600 && alive() && !failure() && !started(); f++) await frame();"
    "  for (let f = 0; f < i % 3; f++) await frame();"
    "  if (!alive()) return `step ${i}: the window went white`;"
    "  if (failure()) return `step ${i}: ${failure()}`;"
    "}"
    "return null;")
# Page script: the panel's canvas holds a page of write_busy_cjk_pdf at 1.5 pixels per point,
# with the ink of its first line (baseline 42 pt from the top, from 40 pt on the left).
PAGE_DRAWN = ("(() => { const c = document.querySelector('canvas'); if (!c || c.width !== 892) return false;"
              "  const d = c.getContext('2d').getImageData(60, 44, 300, 24).data;"
              "  for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] < 200 && d[i + 3] === 255) return true;"
              "  return false; })()")


def drawn_page(w):
    """Waits until a PDF page is drawn in the panel, a failure line is shown or the shell is
    gone; what the panel shows then."""
    wait_until(w, f"!({SHELL_ALIVE}) || document.querySelector('[data-viewer-failure]') || {PAGE_DRAWN}")
    state = w.run(f"return {{shell: {SHELL_ALIVE}, failure: document.querySelector('[data-viewer-failure]')?.textContent ?? null}};")
    return state


class QuickSwitchTests(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-switch-"))
        cls.pdfs = [os.path.join(cls.folder, f"合同 {n}.pdf") for n in range(1, 5)]
        for path in cls.pdfs:
            write_busy_cjk_pdf(path)
        cls.after = os.path.join(cls.folder, "之后 after.txt")
        with open(cls.after, "w", encoding="utf-8") as f:
            f.write(AFTER_TEXT + "\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_workspaces_switched_quickly_while_a_pdf_opens(self):
        with Window(display, args=[self.pdfs[0]]) as w:
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            # Each switch closes the PDF in one workspace and opens it in the other.
            steps = [["workspace", "agent" if i % 2 == 0 else "review"] for i in range(40)]
            self.assertEqual(w.run_async(QUICK_STEPS, steps), {"ok": None})
            # The last switch went to the review workspace: its PDF is drawn, then the agent's.
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            w.run("document.querySelector('[data-workspace=\"agent\"]').click();")
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            w.screenshot("switch-workspaces-pdf.png")

    def test_one_pdf_opened_after_another(self):
        paths = self.pdfs[1:] * 4 + [self.pdfs[0]]
        dialogs = [{"dialog": "open", "answer": path} for path in paths]
        with Window(display, args=[self.pdfs[0]], dialog_script=dialogs) as w:
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            steps = [["open", path] for path in paths]
            self.assertEqual(w.run_async(QUICK_STEPS, steps), {"ok": None})
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})

    def test_a_viewer_that_throws_fails_alone(self):
        # The PDF viewer's copy of the bytes fails as an allocation fails for a file too large for
        # the page's memory: thrown inside the viewer, not reported by pdf.js.
        dialogs = [{"dialog": "open", "answer": self.after}]
        with Window(display, args=[self.pdfs[0]], dialog_script=dialogs) as w:
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            w.run("const slice = ArrayBuffer.prototype.slice, size = arguments[0];"
                  "ArrayBuffer.prototype.slice = function (...args) {"
                  "  if (this.byteLength !== size) return slice.apply(this, args);"
                  "  ArrayBuffer.prototype.slice = slice;"
                  "  throw new RangeError('Array buffer allocation failed'); };", os.path.getsize(self.pdfs[0]))
            w.run("document.querySelector('[data-workspace=\"agent\"]').click();")
            state = drawn_page(w)
            self.assertTrue(state["shell"], "the window went white")
            self.assertEqual(state["failure"], "PDF 解析失败：RangeError: Array buffer allocation failed")
            w.screenshot("switch-viewer-failure.png")
            # The other workspace shows the same file, and the next file opens as usual.
            w.run("document.querySelector('[data-workspace=\"review\"]').click();")
            self.assertEqual(drawn_page(w), {"shell": True, "failure": None})
            w.session.find_element("xpath", OPEN_BUTTON).click()
            wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))", AFTER_TEXT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
