#!/usr/bin/python3
"""The Word preview in the real window: what a document says shown as Word shows it (check
boxes, ruby, list labels and bullets, footnote numbers, a Chinese document's numbered levels,
headings numbered by their styles, runs of spaces and tabs, placeholders for charts, diagrams
and embedded objects), long ordinary documents shown whole while the window keeps answering,
and shown again at once in the other workspace, a report of photographs shown within the
preview's pixel bound, the pictures past it as placeholders under a notice, photos of up to
50 megapixels drawn at the size shown while the page answers, a conversion left
for another file ending with it, a table of 5,000 rows shown whole by the page that opened it
beside busy processes, a long document's start shown while the rest converts, and End
going to the document's end. Each document's peak memory across the window's processes goes to
<artifacts>/word-memory.json.

Run by ctest, one class per test entry:  python3 word_window_test.py WordPreviewTests
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import word_fixtures as wx  # noqa: E402
from panel_window_test import record_figure, wait_until  # noqa: E402
from window_session import Window, module_display  # noqa: E402

# As in the hostile table: the window's processes stay under about 1.5 GB, held here with a
# wide margin for the sanitizer build on a shared machine.
MEMORY_BOUND_MB = 3072
# Converting a long document holds the page for a while; this is no timing, only how long a
# test waits.
CONVERSION_WAIT_S = 240

display = None


setUpModule, tearDownModule = module_display(__name__)

COLUMN = "document.querySelector('[data-docx-column]')"
# The column once every piece of the document is in it, or the failure line.
WHOLE_OR_FAILED = "document.querySelector('[data-viewer-failure]') || document.querySelector('[data-docx-column=\"whole\"]')"

def column_shows(w, text, timeout=CONVERSION_WAIT_S):
    """Waits until the Word column holds `text` (or a failure line is shown, which fails)."""
    found = wait_until(w, f"document.querySelector('[data-viewer-failure]') || ({COLUMN} && {COLUMN}.textContent.includes(arguments[0]))",
                       text, timeout=timeout)
    if found is not True:
        raise AssertionError(w.run("return document.querySelector('[data-viewer-failure]').textContent;"))
    # A piece is laid out once the page has found it near the view (content-visibility), a frame
    # or more after it was put in; until then its rendered text (innerText) is empty.
    wait_until(w, f"{COLUMN}.innerText.trim() !== ''", timeout=timeout)


def notice(w):
    return w.run("const n = document.querySelector('[data-docx-notice]'); return n && n.textContent;")


def record_memory(w, name, path):
    peak = w.peak_memory_mb()
    figures = {"file_bytes": os.path.getsize(path), "window_peak_mb": round(peak["window"]), "web_peak_mb": round(peak["web"])}
    record_figure("word-memory.json", name, figures)
    return figures


class WordTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-word-"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class WordPreviewTests(WordTestCase):
    def test_check_boxes_ruby_list_markers_and_footnote_numbers_are_shown(self):
        path = self.path("入职清单.docx")
        wx.write_markup_docx(path)
        with Window(display, args=[path]) as w:
            column_shows(w, "第一条脚注")
            shown = w.run(f"return {COLUMN}.innerText;")
            for line in ("☒ 已签署劳动合同", "☐ 已提交体检报告", "☒ 已领取工牌", "☐ 已开通邮箱"):
                self.assertIn(line, shown)
            # The base text of each ruby, with its reading set over it.
            rubies = w.run(f"return Array.from({COLUMN}.querySelectorAll('ruby'), (r) => r.innerHTML);")
            self.assertEqual(rubies, ["张<rt>zhāng</rt>伟<rt>wěi</rt>"])
            base = w.run(f"const r = {COLUMN}.querySelector('ruby').getBoundingClientRect(); const t = {COLUMN}.querySelector('rt').getBoundingClientRect();"
                         "return {base: r.height, readingAbove: t.bottom <= r.bottom && t.height > 0};")
            self.assertTrue(base["readingAbove"], base)
            # Numbered and bulleted paragraphs carry Word's labels as text; only the footnotes
            # stay a list with its markers, drawn inside the column.
            self.assertEqual(w.run(f"return Array.from({COLUMN}.querySelectorAll('p'), (p) => p.innerText).filter((t) => /^(\\d|•)/.test(t));"),
                             ["1.第一步：填写表格", "2.第二步：提交材料", "3.第三步：等待审核", "•带上身份证", "•带上照片"])
            markers = w.run(f"""
                const column = {COLUMN}.getBoundingClientRect();
                return Array.from({COLUMN}.querySelectorAll('li'), (li) => {{
                  const s = getComputedStyle(li), list = li.parentElement.getBoundingClientRect();
                  return [li.parentElement.tagName, s.display, s.listStyleType, li.textContent.trim().slice(0, 5),
                          li.getBoundingClientRect().left - list.left >= 16 && list.left >= column.left];
                }});""")
            self.assertEqual(markers, [
                ["OL", "list-item", "decimal", "第一条脚注", True], ["OL", "list-item", "decimal", "第二条脚注", True],
            ])
            self.assertEqual(w.run(f"return Array.from({COLUMN}.querySelectorAll('sup a'), (a) => a.textContent);"), ["[1]", "[2]"])
            # The page's own lists outside the column keep the page's base style.
            self.assertEqual(w.run("return Array.from(document.querySelectorAll('ul, ol')).filter((l) => !l.closest('[data-docx-column]'))"
                                   ".map((l) => getComputedStyle(l).listStyleType).filter((t) => t !== 'none');"), [])
            self.assertIsNone(notice(w))
            w.screenshot("word-markup.png")


class WordLabelTests(WordTestCase):
    """What the converter alone showed wrongly or not at all: list numbers other than the
    document's, headings numbered by their styles without numbers, runs of spaces and tabs
    collapsed, charts, diagrams and embedded objects vanished."""

    def paragraphs(self, w, selector="p, h1, h2, h3"):
        return w.run(f"return Array.from({COLUMN}.querySelectorAll(arguments[0]), (p) => p.innerText);", selector)

    def test_a_numbered_chinese_document_shows_its_own_labels_and_indents(self):
        path = self.path("技术规范.docx")
        wx.write_numbered_docx(path)
        with Window(display, args=[path]) as w:
            column_shows(w, "验收标准")
            self.assertEqual(self.paragraphs(w), [
                "一、总则", "（一）适用范围", "1.本规范适用于新建项目。", "2.改建项目参照执行。", "（二）术语",
                "二、技术要求", "（一）一般规定", "注：以下各条为强制性条文，必须严格执行。", "1.表内条款", "三、验收标准",
            ])
            # No list of the browser's numbers the labels as well.
            self.assertEqual(w.run(f"return {COLUMN}.querySelectorAll('ol, ul, li').length;"), 0)
            # Each level starts further in; a hanging label reaches to its text, which starts at
            # the level's indent like the lines after it.
            geometry = w.run(f"""
                return Array.from({COLUMN}.querySelectorAll('p > span:first-child'), (label) => {{
                  const p = label.parentElement, text = document.createRange();
                  text.setStart(label.nextSibling, 0); text.setEnd(label.nextSibling, 1);
                  const pad = parseFloat(getComputedStyle(p).paddingLeft);
                  return [label.getBoundingClientRect().left - p.getBoundingClientRect().left,
                          text.getBoundingClientRect().left - (p.getBoundingClientRect().left + pad)];
                }});""")
            starts = [round(left) for left, _ in geometry]
            self.assertEqual(len(starts), 9, geometry)
            self.assertLess(starts[0], starts[1])
            self.assertLess(starts[1], starts[2])
            self.assertEqual(starts[2], starts[3])
            for _, text_after_indent in (geometry[2], geometry[3]):
                self.assertGreaterEqual(text_after_indent, -1, geometry)
            w.screenshot("word-numbered.png")

    def test_headings_numbered_through_their_styles_show_their_numbers(self):
        path = self.path("enumerated_headings.docx")
        wx.write_enumerated_headings(path)
        with Window(display, args=[path]) as w:
            column_shows(w, "正文段落。")
            # The column is filled in pieces: the document's blocks are the pieces' children.
            shown = w.run(f"return Array.from({COLUMN}.querySelectorAll(':scope > [data-docx-piece] > *'), "
                          "(e) => [e.tagName, e.innerText.replace(/\\s+/g, ' ')]);")
            self.assertEqual(shown, [
                ["H1", "1 H1"], ["H2", "1.1 H2"], ["H3", "1.1.1 H3"], ["P", "正文段落。"], ["H3", "1.1.2 H3"],
                ["H2", "1.2 H2"], ["H1", "2 H1"], ["H2", "2.1 H2"],
            ])
            w.screenshot("word-headings.png")

    def test_runs_of_spaces_and_tabs_keep_their_width_and_long_lines_still_wrap(self):
        path = self.path("代码与清单.docx")
        wx.write_layout_docx(path)
        with Window(display, args=[path]) as w:
            column_shows(w, "长段落")
            self.assertIn("        print(item)", self.paragraphs(w, "p"))
            # Where a piece of text starts and ends, from its paragraph's start.
            spans = w.run(f"""
                const at = (needle) => {{
                  const p = Array.from({COLUMN}.querySelectorAll('p')).find((e) => e.textContent.includes(needle));
                  const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
                  for (let node = walker.nextNode(); node; node = walker.nextNode()) {{
                    const i = node.data.indexOf(needle);
                    if (i < 0) continue;
                    const r = document.createRange(); r.setStart(node, i); r.setEnd(node, i + needle.length);
                    const box = r.getBoundingClientRect(), left = p.getBoundingClientRect().left;
                    return [box.left - left, box.right - left];
                  }}
                }};
                return {{em: parseFloat(getComputedStyle({COLUMN}).fontSize), def: at('def'), for: at('for'),
                         print: at('print'), link: at('Link'), eth: at('eth0'), kind: at('类型'), name: at('名称')}};""")
            em = spans["em"]
            space = w.run(f"const r = document.createRange(), t = Array.from({COLUMN}.querySelectorAll('p')).find((e) => e.textContent.includes(' encap')).firstChild;"
                          "const i = t.data.indexOf(' encap'); r.setStart(t, i); r.setEnd(t, i + 1); return r.getBoundingClientRect().width;")
            self.assertGreater(space, 0, spans)
            # Four spaces of indent, eight, and six between two words keep their widths (a
            # space between two words is drawn a little wider than one in a run).
            indent = spans["for"][0] - spans["def"][0]
            self.assertGreaterEqual(indent, 2.5 * space, spans)
            self.assertGreaterEqual(spans["print"][0] - spans["def"][0], 1.8 * indent, spans)
            self.assertGreaterEqual(spans["link"][0] - spans["eth"][1], 3.5 * space, spans)
            # A tab reaches to the next stop, every 2em, past the two characters before it.
            self.assertGreater(spans["kind"][0], spans["name"][1], spans)
            self.assertAlmostEqual(spans["kind"][0] / (2 * em), round(spans["kind"][0] / (2 * em)), delta=0.05, msg=spans)
            wrap = w.run(f"""
                const p = Array.from({COLUMN}.querySelectorAll('p')).at(-1);
                return {{lines: p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight),
                         overflow: {COLUMN}.scrollWidth - {COLUMN}.clientWidth}};""")
            self.assertGreater(wrap["lines"], 3, wrap)
            self.assertLessEqual(wrap["overflow"], 0, wrap)
            w.screenshot("word-layout.png")

    def test_charts_diagrams_and_embedded_objects_show_placeholders(self):
        path = self.path("带图表的报告.docx")
        wx.write_objects_docx(path)
        with Window(display, args=[path]) as w:
            column_shows(w, "文末")
            boxes = w.run(f"""return Array.from({COLUMN}.querySelectorAll('img'), (img) => {{
                const r = img.getBoundingClientRect();
                return [img.hasAttribute('src'), img.alt, getComputedStyle(img).borderTopStyle, r.width > 20 && r.height > 10];
            }});""")
            self.assertEqual(boxes, [[False, "图表", "dashed", True], [False, "SmartArt 图形", "dashed", True],
                                     [False, "嵌入对象", "dashed", True]])
            self.assertEqual(self.paragraphs(w, "p")[::2], ["图表之前", "组织结构之前", "表格对象之前", "文末"])
            w.screenshot("word-objects.png")


class WordLongDocumentTests(WordTestCase):
    def test_long_ordinary_documents_are_shown_whole(self):
        report = self.path("报告 3600 段.docx")
        wx.write_formatted_report(report)
        manual = self.path("技术手册 195 页.docx")
        wx.write_manual(manual)
        bid = self.path("投标文件 500 页.docx")
        wx.write_bid_document(bid)
        for path, name in ((report, "formatted-report-3600"), (manual, "manual-195"), (bid, "bid-500")):
            with zipfile.ZipFile(path) as package:
                paragraphs = package.read("word/document.xml").count(b"<w:p>")
            with self.subTest(name):
                with Window(display, args=[path]) as w:
                    wait_until(w, WHOLE_OR_FAILED, timeout=CONVERSION_WAIT_S)
                    self.assertIsNone(w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;"))
                    # Every paragraph (headings, list items and table cells included) is there, and
                    # nothing was left out.
                    self.assertEqual(w.run(f"return {COLUMN}.querySelectorAll('p, h1, h2, li').length;"), paragraphs)
                    self.assertIsNone(notice(w))
                    figures = record_memory(w, name, path)
                    w.screenshot(f"word-{name}.png")
                self.assertLess(figures["window_peak_mb"] + figures["web_peak_mb"], MEMORY_BOUND_MB, figures)


def last_paragraph_text(path):
    """The text of the document's last paragraph, as the converter writes it."""
    with zipfile.ZipFile(path) as package:
        body = package.read("word/document.xml").decode()
    last = body[body.rindex("<w:p>"):]
    return "".join(re.findall(r"<w:t(?: [^>]*)?>([^<]*)</w:t>", last)).strip()


class WordAnswerTests(WordTestCase):
    def test_the_window_answers_while_a_long_document_comes_in_and_a_switch_shows_it_again_at_once(self):
        path = self.path("报告 200 页.docx")
        wx.write_formatted_report(path)
        last = last_paragraph_text(path)
        with Window(display, args=[path]) as w:
            # The busy line counts the seconds while the converter runs.
            busy = wait_until(w, "(document.querySelector('[data-docx-busy]') || {}).textContent", timeout=60)
            self.assertRegex(busy, r"^正在转换 Word 文档…（已用 \d+ 秒）$")
            # A trivial call through the bridge, over and over until the document is whole.
            waits = []
            deadline = time.monotonic() + CONVERSION_WAIT_S
            while not w.run(f"return !!({WHOLE_OR_FAILED});"):
                self.assertLess(time.monotonic(), deadline, "the document was not shown whole")
                started = time.monotonic()
                self.assertIn("ok", w.invoke("tovalen_actions"))
                waits.append(time.monotonic() - started)
            self.assertIsNone(w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;"))
            record_figure("word-answers.json", "formatted-report-3600",
                          {"calls": len(waits), "longest_ms": round(max(waits, default=0) * 1000), "whole_after_s": round(time.time() - w.started, 1)})
            self.assertGreater(len(waits), 3)
            # The whole document, its last paragraph included, and no notice.
            self.assertEqual(w.run(f"return {COLUMN}.querySelectorAll('p').length;"), 3600)
            self.assertEqual(w.run(f"return {COLUMN}.lastElementChild.lastElementChild.textContent.trim();"), last)
            self.assertIsNone(notice(w))
            w.screenshot("word-report-200-first-screen.png")
            w.run(f"const s = {COLUMN}.parentElement; s.scrollTop = s.scrollHeight;")
            time.sleep(0.5)
            w.run(f"const s = {COLUMN}.parentElement; s.scrollTop = s.scrollHeight;")
            time.sleep(0.5)
            self.assertTrue(w.run(f"const r = {COLUMN}.lastElementChild.lastElementChild.getBoundingClientRect(); return r.height > 0 && r.bottom <= window.innerHeight;"))
            w.screenshot("word-report-200-last-page.png")
            # Each workspace mounts its own panel on the opened file: the document is shown again
            # at once, with no busy line and no worker started.
            w.run("window.workersStarted = 0; const Started = window.Worker;"
                  "window.Worker = class extends Started { constructor(...a) { super(...a); window.workersStarted++; } };")
            for workspace in ("agent", "review"):
                w.run(f"document.querySelector('[data-workspace=\"{workspace}\"]').click();")
                shown = wait_until(w, "document.querySelector('[data-docx-column]') && !document.querySelector('[data-docx-busy]')"
                                      f" && {COLUMN}.querySelectorAll('p').length", timeout=10)
                self.assertGreater(shown, 0)
                wait_until(w, WHOLE_OR_FAILED, timeout=60)
                self.assertEqual(w.run(f"return {COLUMN}.querySelectorAll('p').length;"), 3600)
            self.assertEqual(w.run("return window.workersStarted;"), 0)


def cpu_seconds(pids):
    """The CPU time the processes `pids` have used, user and system, in seconds."""
    ticks = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The fields after the name (which may hold spaces) follow its last ")": utime and stime
        # are the 12th and 13th of them.
        fields = stat[stat.rindex(b")") + 2:].split()
        ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


AFTER_TEXT = "之后打开的文件照常显示。"
# What the web process may use while the window shows a short text after a conversion was left:
# idle is a few hundredths of a second; a conversion left running in its worker uses a whole core.
IDLE_CPU_S = 2.0
IDLE_WINDOW_S = 5.0


class WordLeaveTests(WordTestCase):
    """A conversion left for another file ends with it: a long document's, and those of documents
    whose markup held the pre-pass for minutes or hours, in a call that ending the worker did not
    interrupt."""

    def test_the_cpu_returns_to_idle_after_a_conversion_is_left(self):
        after = self.path("之后 after.txt")
        with open(after, "w", encoding="utf-8") as f:
            f.write(AFTER_TEXT + "\n")
        # Each document and how long it is given before it is left: the report is left while it
        # is converted; the others are left once shown, or once the step that held them would
        # long have been reached (a few seconds on a loaded machine).
        documents = (("report-3600", wx.write_formatted_report, 3), ("style-of-brackets", wx.write_style_of_brackets_docx, 30),
                     ("attribute-text", wx.write_attribute_text_docx, 30), ("field-of-spaces", wx.write_field_of_spaces_docx, 30))
        for name, write, given_s in documents:
            path = self.path(f"{name}.docx")
            write(path)
            with self.subTest(name), Window(display, args=[path], dialog_script=[{"dialog": "open", "answer": after}]) as w:
                wait_until(w, "document.querySelector('[data-docx-busy], [data-docx-column], [data-viewer-failure]')", timeout=60)
                left_at = time.monotonic() + given_s
                while time.monotonic() < left_at and not w.run(f"return !!({WHOLE_OR_FAILED});"):
                    time.sleep(0.2)
                w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()
                wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))", AFTER_TEXT)
                self.assertIsNone(w.run("return document.querySelector('[data-docx-column], [data-docx-busy]');"))
                time.sleep(1)
                web = w.processes()["web"]
                before = cpu_seconds(web)
                time.sleep(IDLE_WINDOW_S)
                used = cpu_seconds(web) - before
                record_figure("word-left-cpu.json", name, {"cpu_s": round(used, 2), "over_s": IDLE_WINDOW_S})
                self.assertLess(used, IDLE_CPU_S, name)

    def test_documents_whose_markup_held_the_pre_pass_end_promptly(self):
        # The paragraph whose style's name is four million ">" is shown, as is the one after a
        # field of 400,000 spaces; attribute text without "=" is no XML, which the converter
        # refuses in the viewer's failure line.
        for name, write, shown in (("style-of-brackets", wx.write_style_of_brackets_docx, "样式名很长的段落"),
                                   ("field-of-spaces", wx.write_field_of_spaces_docx, "字段很长的段落")):
            path = self.path(f"{name}.docx")
            write(path)
            with self.subTest(name), Window(display, args=[path]) as w:
                column_shows(w, shown, timeout=120)
        path = self.path("attribute-text.docx")
        wx.write_attribute_text_docx(path)
        with Window(display, args=[path]) as w:
            wait_until(w, WHOLE_OR_FAILED, timeout=120)
            failure = w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;")
            self.assertTrue(failure and failure.startswith("Word 解析失败："), (failure or "")[:200])


# A phone photo of 50 megapixels, some 200 MB decoded, and the most the window's processes may
# take with it and two photos of 12 megapixels shown (as for the photo in the picture viewer).
LARGE_PHOTO = (8160, 6120)
PHOTO_MEMORY_MB = 1536


class WordPictureTests(WordTestCase):
    """Photographs in a Word document: those past 2 megapixels are decoded in a worker at the
    size they are shown and drawn on canvases, so that the page keeps answering."""

    def test_a_report_of_photographs_shows_those_within_the_pixel_bound_and_placeholders_after(self):
        path = self.path("照片报告.docx")
        wx.write_photo_report(path)
        self.assertGreater(os.path.getsize(path), 32 << 20)
        with Window(display, args=[path]) as w:
            column_shows(w, "报告结束。")
            pictures = w.run(f"""return Array.from({COLUMN}.querySelectorAll('img, canvas'), (img) =>
                img.tagName === 'CANVAS' ? (img.dataset.docxPicture === 'drawn' ? 'shown' : 'loading') :
                img.hasAttribute('src') ? (img.complete && img.naturalWidth > 0 ? 'shown' : 'loading') : img.alt);""")
            shown = pictures.count("shown") + pictures.count("loading")
            left_out = len(pictures) - shown
            # 2400 × 1800 each: 23 fit in 100 million pixels.
            self.assertEqual(len(pictures), 36)
            self.assertEqual(shown, 23, pictures)
            self.assertEqual(set(pictures[shown:]), {"图片未显示：文档的图片超出预览总量"})
            self.assertIn(f"{left_out} 张图片过大或超出预览总量，以占位框代替", notice(w))
            # Every picture drawn once, then the memory.
            for _ in range(80):
                if w.run(f"const s = {COLUMN}.parentElement; s.scrollTop += s.clientHeight; return s.scrollTop + s.clientHeight >= s.scrollHeight;"):
                    break
                time.sleep(0.1)
            w.run(f"{COLUMN}.querySelectorAll('img, canvas')[{shown - 1}].scrollIntoView();")
            time.sleep(1)
            figures = record_memory(w, "photo-report-36", path)
            w.screenshot("word-photo-report.png")
        self.assertLess(figures["window_peak_mb"] + figures["web_peak_mb"], MEMORY_BOUND_MB, figures)


    def test_large_photos_are_drawn_at_the_size_shown_while_the_page_answers(self):
        path = self.path("大照片.docx")
        # The last photo is 4000 × 3000 turned upright by its EXIF data, as a phone writes one.
        photos = [wx.photo_jpeg(*LARGE_PHOTO, 20, quality=70), wx.photo_jpeg(4000, 3000, 21, quality=70),
                  wx.with_orientation(wx.photo_jpeg(4000, 3000, 22, quality=70), 6)]
        natural = [LARGE_PHOTO, (4000, 3000), (3000, 4000)]
        wx.write_pictures_docx(path, photos, caption="照片")
        with Window(display, args=[path]) as w:
            web = w.processes()["web"]
            # A trivial call through the bridge, over and over until every photo is drawn.
            calls, deadline = 0, time.monotonic() + CONVERSION_WAIT_S
            while not w.run(f"return !!document.querySelector('[data-viewer-failure]') || ({COLUMN} && {COLUMN}.dataset.docxColumn === 'whole'"
                            f" && {COLUMN}.querySelectorAll('canvas[data-docx-picture=\"drawn\"]').length === {len(natural)});"):
                self.assertLess(time.monotonic(), deadline, "the photos were not drawn")
                self.assertIn("ok", w.invoke("tovalen_actions"))
                calls += 1
            self.assertIsNone(w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;"))
            self.assertGreater(calls, 3)
            self.assertEqual(w.processes()["web"], web)  # the watchdog never ended the page
            shown = w.run(f"""const column = {COLUMN}, style = getComputedStyle(column);
                const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
                return {{inner: column.clientWidth - padding, widest: parseFloat(style.maxWidth) - padding, ratio: devicePixelRatio, images: column.querySelectorAll('img').length,
                  pictures: Array.from(column.querySelectorAll('canvas'), (c) => {{
                    const r = c.getBoundingClientRect(), centre = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
                    return {{held: [c.width, c.height], box: [r.width, r.height], opaque: centre[3] === 255}}; }})}};""")
            self.assertEqual(shown["images"], 0)
            self.assertEqual(len(shown["pictures"]), len(natural))
            for (width, height), picture in zip(natural, shown["pictures"]):
                # Its natural width, no wider than the column, proportions kept; held at the most
                # the column shows it at, however wide the window grows, and not past it.
                box, held = picture["box"], picture["held"]
                self.assertAlmostEqual(box[0], min(width, shown["inner"]), delta=0.5, msg=picture)
                self.assertAlmostEqual(box[1], box[0] * height / width, delta=1, msg=picture)
                self.assertAlmostEqual(held[0], min(width, shown["widest"]) * shown["ratio"], delta=1, msg=picture)
                self.assertAlmostEqual(held[1], held[0] * height / width, delta=1, msg=picture)
                self.assertTrue(picture["opaque"], picture)
            self.assertIsNone(notice(w))
            w.run(f"{COLUMN}.querySelector('canvas').scrollIntoView();")
            time.sleep(0.5)
            figures = record_memory(w, "large-photos", path)
            w.screenshot("word-large-photos.png")
        record_figure("word-answers.json", "large-photos", {"calls": calls})
        self.assertLess(figures["window_peak_mb"] + figures["web_peak_mb"], PHOTO_MEMORY_MB, figures)


# The product's own patience with a page that stopped answering (window_session raises it for
# ordinary tests on a shared machine).
PRODUCT_PATIENCE = {"TOVALEN_PAGE_PATIENCE_SECONDS": "10"}
BUSY_PROCESSES = min(4, max(1, len(os.sched_getaffinity(0)) // 2))
SCROLLER = f"{COLUMN}.parentElement"


def press_end(w):
    """Clicks into the document and presses End, as a reader does."""
    ActionChains(w.session).move_to_element(w.run(f"return {SCROLLER};")).click().send_keys(Keys.END).perform()


def end_is_reached(w, last_selector):
    """Waits for the scroll position to hold, then answers whether the scroller stands at its end
    with the last element (`last_selector` in the column) in view, and where it stands."""
    held, before = 0, None
    for _ in range(240):
        now = w.run(f"const s = {SCROLLER}; return [s.scrollTop, s.scrollHeight];")
        held = held + 1 if now == before else 0
        if held == 3:
            break
        before = now
        time.sleep(0.25)
    return w.run(f"""const s = {SCROLLER}, box = s.getBoundingClientRect();
        const all = {COLUMN}.querySelectorAll(arguments[0]), last = all[all.length - 1].getBoundingClientRect();
        return {{end: s.scrollTop + s.clientHeight >= s.scrollHeight - 2 && last.height > 0 && last.bottom <= box.bottom + 1
                        && last.top >= box.top - 1, at: s.scrollTop, height: s.scrollHeight}};""", last_selector)


class WordPageTests(WordTestCase):
    def test_a_table_of_5000_rows_is_shown_whole_by_the_page_that_opened_it_beside_busy_processes(self):
        path = self.path("表格 5000 行.docx")
        wx.write_long_table(path, rows=5000)
        # Busy processes beside the window while the table comes in, as a build runs: half the
        # cores this test may use, four at most (bench/run measures the bench set beside four
        # on any machine). They end once the table is shown: on two cores, four of them for the
        # whole test took more CPU than the window did.
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(BUSY_PROCESSES)]

        def stop_busy():
            for process in busy:
                process.kill()
                process.wait()
            busy.clear()

        try:
            with Window(display, args=[path], env=PRODUCT_PATIENCE) as w:
                pages = set(w.processes()["web"])
                wait_until(w, WHOLE_OR_FAILED, timeout=CONVERSION_WAIT_S)
                self.assertIsNone(w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;"))
                # The page that opened the file shows it: the watchdog never ended it.
                self.assertTrue(pages & set(w.processes()["web"]), "the page was ended and loaded again")
                stop_busy()
                cells = w.run(f"return Array.from({COLUMN}.querySelectorAll('td'), (td) => td.textContent.trim());")
                self.assertEqual(len(cells), 5000 * 6)
                self.assertEqual(cells[:6], [wx.long_table_cell(1, c) for c in range(1, 7)])
                self.assertEqual(cells[-6:], [wx.long_table_cell(5000, c) for c in range(1, 7)])
                self.assertEqual(cells[2999 * 6], wx.long_table_cell(3000, 1))
                # Where one slice of rows meets the next, the cells stand where the cells above them
                # do, and the slices read as one table.
                w.run(f"{COLUMN}.querySelectorAll('table')[1].scrollIntoView({{block: 'center'}});")
                time.sleep(1)
                meeting = w.run(f"""const tables = {COLUMN}.querySelectorAll('table');
                    const edges = (row) => Array.from(row.cells, (c) => {{ const r = c.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.width)]; }});
                    return [edges(tables[0].rows[tables[0].rows.length - 1]), edges(tables[1].rows[0]), tables.length];""")
                self.assertGreater(meeting[2], 1)
                self.assertEqual(meeting[0], meeting[1])
                self.assertTrue(all(width > 0 for _, width in meeting[0]), meeting)
                w.screenshot("word-table-5000-slices-meet.png")
                w.run(f"{SCROLLER}.scrollTop = 0;")
                w.screenshot("word-table-5000-first-screen.png")
                press_end(w)
                reached = end_is_reached(w, "td")
                self.assertTrue(reached["end"], reached)
                w.screenshot("word-table-5000-end.png")
                self.assertTrue(pages & set(w.processes()["web"]), "the page was ended and loaded again")
                figures = record_memory(w, "table-5000", path)
            self.assertLess(figures["window_peak_mb"] + figures["web_peak_mb"], MEMORY_BOUND_MB, figures)
        finally:
            stop_busy()

    def test_a_long_handbook_shows_its_start_while_the_rest_converts_and_end_goes_to_its_end(self):
        path = self.path("手册 872 页.docx")
        wx.write_handbook(path)
        last = last_paragraph_text(path)
        with Window(display, args=[path]) as w:
            # Its first screen is there while the converter still works on the rest.
            shown = wait_until(w, f"document.querySelector('[data-viewer-failure]') || {WHOLE_OR_FAILED} ? 'done' :"
                                  f" document.querySelector('[data-docx-busy]') && {COLUMN}.querySelector('h1, p') ? 'early' : null",
                               timeout=CONVERSION_WAIT_S)
            self.assertEqual(shown, "early")
            w.screenshot("word-handbook-872-first-screen.png")
            wait_until(w, WHOLE_OR_FAILED, timeout=CONVERSION_WAIT_S)
            self.assertIsNone(w.run("const f = document.querySelector('[data-viewer-failure]'); return f && f.textContent;"))
            self.assertIsNone(notice(w))
            with zipfile.ZipFile(path) as package:
                paragraphs = package.read("word/document.xml").count(b"<w:p>")
            # Every paragraph once, though the column was filled while the conversion went on.
            self.assertEqual(w.run(f"return {COLUMN}.querySelectorAll('p, h1, h2, li').length;"), paragraphs)
            self.assertEqual(w.run(f"const all = {COLUMN}.querySelectorAll('p'); return all[all.length - 1].textContent.trim();"), last)
            # One press of End, and the column's last paragraph is in view at the scroller's end.
            press_end(w)
            reached = end_is_reached(w, "p")
            self.assertTrue(reached["end"], reached)
            w.screenshot("word-handbook-872-end.png")
            figures = record_memory(w, "handbook-872", path)
        self.assertLess(figures["window_peak_mb"] + figures["web_peak_mb"], MEMORY_BOUND_MB, figures)


if __name__ == "__main__":
    unittest.main(verbosity=2)
