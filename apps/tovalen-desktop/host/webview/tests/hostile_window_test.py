#!/usr/bin/python3
"""Files made to attack the window, opened as its start-up file: documents that try to restyle
or cover the window, and files built to cost the viewers memory or time. For each file the
window must reach the expected outcome (the viewer's failure line, the document kept inside its
column, a bounded strip or list), stay within the memory bound across its processes, and open
another file by the dialog afterwards. The peak memory of each file and the time the window
took to answer go to <artifacts>/hostile-memory.json.

Run by ctest, as two groups that may run side by side: the Office documents and pictures, and
the rest (texts, archives, web pages):
               python3 hostile_window_test.py HostileOfficeFileTests
               python3 hostile_window_test.py HostileFileTests
One row:       python3 hostile_window_test.py HostileOfficeFileTests.test_docx_bomb_one_paragraph

A row is one entry of HOSTILE below: the file's name, its writer and the outcome to wait for.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from dataclasses import dataclass
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_fixtures as hx  # noqa: E402
import picture_fixtures as px  # noqa: E402
import preview_hostile as ph  # noqa: E402
import word_fixtures as wx  # noqa: E402
from panel_window_test import SNAPSHOT_MERGED, record_figure, show_markup, wait_until  # noqa: E402
from window_session import Window, memory_mb, module_display, peak_resident_mb, waited  # noqa: E402

# Whatever the file, the window's processes together stay within about 1.5 GB, in the build under
# test too, whose window process carries the sanitizers (some 330 MiB with nothing open).
MEMORY_BOUND_MB = 1536
# How long the window took to answer, and for a row opened with the stall probe (`probed`) the
# longest the page's thread went without answering, are recorded in hostile-memory.json and
# measured against their targets by bench/run: a test asserts what happened, not how fast a
# loaded machine ran. What each row asserts of the page's answering is an outcome: the page that
# opened the file is the page that opens the next one (the watchdog never ended it).
# A row whose processes pass this, or that has not finished in this time, is stopped at once
# (its processes killed) so that a bomb cannot take the machine with it.
KILL_MB = 4096
ROW_DEADLINE_S = 100
# A row that waits for the snapshot of 100 MiB of text: the sanitizer build's inspection alone
# takes some 25 s on an idle machine and over a minute on a loaded one.
SNAPSHOT_ROW_DEADLINE_S = 240

AFTER_TEXT = "之后打开的文件照常显示。"

display = None


setUpModule, tearDownModule = module_display(__name__)


# ---- outcomes: each waits for what the window must show for the file, and checks it --------

def failure_line(prefix, *parts):
    """The viewer's failure line, which starts with `prefix` and holds `parts`."""
    def outcome(test, w):
        text = wait_until(w, "document.querySelector('[data-viewer-failure]') && document.querySelector('[data-viewer-failure]').textContent",
                          timeout=60)
        test.assertTrue(text.startswith(prefix), text)
        for part in parts:
            test.assertIn(part, text)
    return outcome


def failure_text(prefix):
    """The panel's own failure text, in place of the file."""
    def outcome(test, w):
        wait_until(w, "document.body.innerText.includes(arguments[0])", prefix, timeout=60)
    return outcome


def docx_in_column(text, extra=None):
    """The document is shown, with `text` in its column, and nothing of it reaches outside the
    column: no element it brought is styled, classed, interactive or placed beyond the column,
    and the window's own header and buttons are untouched and take the pointer."""
    def outcome(test, w):
        wait_until(w, "document.querySelector('[data-docx-column]') && document.querySelector('[data-docx-column]').textContent.includes(arguments[0])",
                   text, timeout=60)
        time.sleep(0.3)  # let any layout the document's markup causes settle
        found = w.run("""
            const column = document.querySelector('[data-docx-column]');
            const box = column.getBoundingClientRect();
            const inside = Array.from(column.querySelectorAll('*'));
            const outside = inside.filter((e) => { const r = e.getBoundingClientRect();
              return r.width > 0 && (r.left < box.left - 1 || r.top < box.top - 1 || r.right > box.right + 1 || r.bottom > box.bottom + 1); });
            const open = Array.from(document.querySelectorAll('header button')).find((b) => b.textContent.trim() === '打开文件…');
            const o = open.getBoundingClientRect();
            const hit = document.elementFromPoint(o.left + o.width / 2, o.top + o.height / 2);
            const source = document.querySelector('[data-tovalen-source]');
            const pseudo = (e) => [getComputedStyle(e, '::before').content, getComputedStyle(e, '::after').content];
            return {
              styled: inside.filter((e) => e.hasAttribute('style') || e.hasAttribute('class')).map((e) => e.outerHTML.slice(0, 80)),
              interactive: inside.filter((e) => e.matches('style, form, input, button, select, textarea, iframe, object, embed, link, meta')).map((e) => e.tagName),
              outside: outside.map((e) => e.outerHTML.slice(0, 80)),
              styleElements: document.querySelectorAll('style').length,
              openButtonTakesThePointer: hit === open || open.contains(hit),
              sourceFontSize: getComputedStyle(source).fontSize,
              sourcePseudo: pseudo(source),
            };""")
        # What the window shows of itself first, then what the column holds.
        test.assertTrue(found["openButtonTakesThePointer"], "something covers the header's open button")
        test.assertEqual(found["sourceFontSize"], "12px")
        test.assertEqual(found["sourcePseudo"], ["none", "none"])
        if extra:
            extra(test, w)
        test.assertEqual(found["styleElements"], 0)
        test.assertEqual(found["styled"], [])
        test.assertEqual(found["interactive"], [])
        test.assertEqual(found["outside"], [])
    return outcome


def docx_notice(*parts):
    """The Word preview shows what fits of the document, under a notice that holds `parts`."""
    def outcome(test, w):
        text = wait_until(w, "(() => { const f = document.querySelector('[data-viewer-failure]'), n = document.querySelector('[data-docx-notice]');"
                             " return f ? 'failure: ' + f.textContent : n && document.querySelector('[data-docx-column]') && n.textContent; })()",
                          timeout=90)
        for part in parts:
            test.assertIn(part, text)
    return outcome


def docx_placeholders(count, placeholder):
    """Every picture of the document is left out as a box that says why; the text around it is shown."""
    def outcome(test, w):
        docx_notice(f"{count} 张图片过大或超出预览总量，以占位框代替")(test, w)
        wait_until(w, "document.querySelector('[data-docx-column=\"whole\"]')", timeout=90)
        pictures = w.run("return Array.from(document.querySelectorAll('[data-docx-column] img'), (i) => [i.getAttribute('src'), i.alt]);")
        test.assertEqual(pictures, [[None, placeholder]] * count)
        test.assertIn("报告结束。", w.run("return document.querySelector('[data-docx-column]').textContent;"))
    return outcome


def picture_shown(width):
    """The picture viewer shows the picture at its natural width, without a failure line."""
    def outcome(test, w):
        wait_until(w, "Array.from(document.images).some((i) => i.complete && i.naturalWidth === arguments[0])", width, timeout=60)
        test.assertIsNone(w.run("return document.querySelector('[data-viewer-failure]');"))
    return outcome


def check_button_keeps_its_label(test, w):
    button = "document.querySelector('[data-tovalen-check]')"
    test.assertEqual(w.run(f"return {button}.textContent;"), "开始真实 AI 检查")
    test.assertEqual(w.run(f"return [getComputedStyle({button}, '::before').content, getComputedStyle({button}, '::after').content];"),
                     ["none", "none"])
    test.assertNotEqual(w.run(f"return getComputedStyle({button}).fontSize;"), "0px")


# The rows of the sheet's table in the page: [row index, cell count] each.
SHEET_ROWS_IN_PAGE = "return Array.from(document.querySelectorAll('tr[data-sheet-row]'), (r) => [Number(r.dataset.sheetRow), r.cells.length]);"
# Rows the sheet's table holds in the page at a time at most: those in view and a margin.
SHEET_ROWS_AT_A_TIME = 60


def assert_sheet_table(test, w, rows, columns):
    """The sheet's table is `rows` rows of `columns` cells: from its first row at the top, and its
    last row once scrolled to the end, with only the rows near the view in the page."""
    def in_page():
        present = w.run(SHEET_ROWS_IN_PAGE)
        test.assertEqual([cells for _, cells in present], [columns] * len(present), present)
        indices = [index for index, _ in present]
        test.assertEqual(indices, list(range(indices[0], indices[0] + len(indices))) if indices else [], present)
        test.assertLessEqual(len(indices), min(rows, SHEET_ROWS_AT_A_TIME))
        return indices
    test.assertEqual(in_page()[0], 0)
    w.run("let e = document.querySelector('tr[data-sheet-row]'); while (e && e.scrollHeight <= e.clientHeight) e = e.parentElement;"
          " if (e) e.scrollTop = e.scrollHeight;")
    wait_until(w, "document.querySelector(`tr[data-sheet-row=\"${arguments[0]}\"]`)", rows - 1)
    test.assertEqual(in_page()[-1], rows - 1)


def sheet_notice(rows, columns, total_rows, total_columns, more_rows=False):
    """The sheet is shown as a table of `rows` × `columns` cells under the notice that says so
    (that the sheet holds more than `total_rows` rows, for one that goes on below those read)."""
    def outcome(test, w):
        text = wait_until(w, "(() => { const f = document.querySelector('[data-viewer-failure]'), n = document.querySelector('[data-sheet-notice]');"
                             " return f ? 'failure: ' + f.textContent : n && document.querySelector('td') && n.textContent; })()",
                          timeout=60)
        total = f"{total_rows} 行以上" if more_rows else f"{total_rows} 行"
        test.assertEqual(text, f"工作表较大，预览只显示前 {rows} 行、前 {columns} 列（共 {total}、{total_columns} 列）。"
                               "完整内容请用默认程序打开。")
        assert_sheet_table(test, w, rows, columns)
    return outcome


def long_shared_texts_whole(test, w):
    """The workbook of 20,000 long shared texts is shown under its notice, and each cell in the
    page (the last rows, once scrolled to the end) holds its whole text: the text of its number."""
    sheet_notice(500, 2, 500, 2, more_rows=True)(test, w)
    cells = w.run("return Array.from(document.querySelectorAll('tr[data-sheet-row]'), (r) =>"
                  " [Number(r.dataset.sheetRow), Array.from(r.querySelectorAll('td'), (c) => c.textContent)]);")
    test.assertTrue(cells)
    for row, texts in cells:
        test.assertEqual(texts, [hx.long_shared_text(2 * row + c) for c in range(2)], row)


def sheet_whole(rows, columns):
    """The sheet is shown whole as a table of `rows` × `columns` cells, without a notice."""
    def outcome(test, w):
        wait_until(w, "document.querySelector('td') || document.querySelector('[data-viewer-failure]')", timeout=60)
        assert_sheet_table(test, w, rows, columns)
        test.assertIsNone(w.run("return document.querySelector('[data-sheet-notice]');"))
    return outcome


def sheet_cells_cut(rows, columns, note):
    """The sheet is shown whole, every cell's text cut and ending with `note`: all 32,767 of its
    characters in the page, in pieces of at most 8,192 that are laid out only once in view."""
    def outcome(test, w):
        sheet_whole(rows, columns)(test, w)
        w.run("let e = document.querySelector('tr[data-sheet-row]'); while (e && e.scrollHeight <= e.clientHeight) e = e.parentElement;"
              " if (e) e.scrollTop = 0;")
        wait_until(w, "document.querySelector('tr[data-sheet-row=\"0\"]')")
        cells = w.run("return Array.from(document.querySelectorAll('tr[data-sheet-row] td'), (c) => ["
                      " c.textContent.length, c.textContent.slice(-40),"
                      " Array.from(c.children, (p) => [p.textContent.length, getComputedStyle(p).contentVisibility])]);")
        test.assertTrue(cells)
        for length, end, pieces in cells:
            test.assertTrue(end.endswith(note), end)
            test.assertEqual(length, 32_767 + len(note))
            test.assertEqual([n for n, _ in pieces], [8_192] * (length // 8_192) + [length % 8_192])
            test.assertEqual({visibility for _, visibility in pieces}, {"auto"})
    return outcome


def marks_capped(first_line):
    """The text is shown from `first_line` on, its long run of combining marks cut to 16 on the
    letter, with the note of how many were left out."""
    def outcome(test, w):
        shown = wait_until(w, "(() => { const p = Array.from(document.querySelectorAll('pre')).find((x) => x.textContent.startsWith(arguments[0]));"
                              " return p && p.textContent.includes('组合符号，已省略') && p.textContent; })()", first_line, timeout=60)
        test.assertTrue(shown.startswith(first_line + "\na" + "\u0301" * 16 + "\n"), shown)
        test.assertRegex(shown, "\n…（每个字符最多显示 16 个组合符号，已省略 \\d+ 个）$")
        test.assertLess(len(shown), 200)
    return outcome


def snapshot_text_shown(words, least_units):
    """The text is shown from its snapshot: the active unit's text holds `words` and no longer the
    preview's cut note, and the strip reaches a unit numbered `least_units` or more."""
    def outcome(test, w):
        wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]) && !p.textContent.includes(arguments[1]))",
                   words, "仅显示前 256KB", timeout=SNAPSHOT_ROW_DEADLINE_S - 20)
        w.run("const s = document.querySelector('[data-unit-strip]'); s.scrollLeft = s.scrollWidth;")
        last = wait_until(w, "(() => { const ids = Array.from(document.querySelectorAll('[data-unit-id]'), (b) => b.getAttribute('data-unit-id'));"
                             " const n = ids.length && Number(ids[ids.length - 1].split(':')[1]); return n >= arguments[0] && n; })()",
                          least_units)
        test.assertGreaterEqual(last, least_units)
        test.assertLess(w.run("return document.querySelectorAll('[data-unit-id]').length;"), 300)
    return outcome


def pdf_snapshot_merged(pages):
    """The PDF's snapshot has come in and been merged, a frame has been drawn since, and its
    last page is a unit of the strip."""
    def outcome(test, w):
        wait_until(w, "performance.getEntriesByName(arguments[0]).length > 0", SNAPSHOT_MERGED,
                   timeout=SNAPSHOT_ROW_DEADLINE_S - 20)
        w.run_async("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));")
        w.run("const s = document.querySelector('[data-unit-strip]'); s.scrollLeft = s.scrollWidth;")
        wait_until(w, "document.querySelector(arguments[0])", f'[data-unit-id="page:{pages}"]')
        test.assertIsNone(w.run("return document.querySelector('[data-viewer-failure]');"))
    return outcome


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def shown_path(w):
    return w.run("return document.querySelector('[data-tovalen-source]').textContent;")


def text_shown(first_line):
    """The text is shown from its first line on, without a message."""
    def outcome(test, w):
        wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.startsWith(arguments[0]))",
                   first_line, timeout=60)
        test.assertIsNone(w.run("return document.querySelector('[data-tovalen-message-bar]');"))
    return outcome


def text_without_snapshot(first_line):
    """The text is shown from its first line on, while the window's inspection refuses a snapshot
    it could not hold: the strip stays empty, without a message."""
    def outcome(test, w):
        text_shown(first_line)(test, w)
        answer = w.invoke("tovalen_call", {"action": "document.inspect", "params": {"path": shown_path(w)}})["ok"]
        test.assertEqual((answer["ok"], answer["error"]["code"]), (False, "snapshot_too_large"))
        test.assertEqual(w.run("return document.querySelectorAll('[data-unit-id]').length;"), 0)
    return outcome


def poll_memory(w, done, what):
    """Polls the window's memory ({"window": MiB, "web": MiB}, with the figure polled before) until
    `done(now, before)` holds."""
    end = time.time() + waited(SNAPSHOT_ROW_DEADLINE_S - 20)
    before = w.peak_memory_mb()
    while True:
        time.sleep(0.5)
        now = w.peak_memory_mb()
        if done(now, before):
            return
        if time.time() > end:
            raise AssertionError(f"timed out waiting for {what}: {now}")
        before = now


def shown_while_inspected(first_line):
    """The text is shown from its first line on, and still is once the window's inspection of it
    has ended and the page has taken in what that call answered: the inspection's memory rises
    by hundreds of MiB in the window and falls as the call ends, and the page's then settles."""
    def outcome(test, w):
        text_shown(first_line)(test, w)
        start = w.peak_memory_mb()["window"]
        top = [start]

        def ended(now, _):
            top[0] = max(top[0], now["window"])
            return top[0] - start > 200 and now["window"] < top[0] - 100
        poll_memory(w, ended, "the window's inspection to end")
        poll_memory(w, lambda now, before: abs(now["web"] - before["web"]) < 16, "the page's memory to settle")
        text_shown(first_line)(test, w)
    return outcome


def after_switches(clicks, outcome):
    """`outcome`, once the workspace switch has been clicked `clicks` times while the file is
    still loading."""
    def run(test, w):
        wait_until(w, "document.body.innerText.includes('加载中…')", timeout=60)
        for i in range(clicks):
            w.session.find_element("css selector", f"[data-workspace='{'agent' if i % 2 == 0 else 'review'}']").click()
        outcome(test, w)
    return run


def outline_shown(first_slide_text, slides):
    def outcome(test, w):
        shown = wait_until(w, "document.querySelector('.whitespace-pre-wrap') && document.querySelector('.whitespace-pre-wrap').textContent",
                           timeout=60)
        test.assertEqual(shown, first_slide_text)
        wait_until(w, "document.querySelectorAll('[data-unit-id]').length === arguments[0]", slides)
    return outcome


def bounded(items, scroller, axis, first, last):
    """A long list of which only the items near the view are in the page: `items` (a selector)
    appear from `first` on, and scrolling `scroller` to its end along `axis` brings `last`."""
    count = f"return document.querySelectorAll('{items}').length;"
    to_end = "scrollLeft = s.scrollWidth" if axis == "x" else "scrollTop = s.scrollHeight"

    def outcome(test, w):
        wait_until(w, "document.querySelector(arguments[0])", first, timeout=60)
        test.assertLess(w.run(count), 300)
        w.run(f"const s = document.querySelector('{scroller}'); s.{to_end};")
        wait_until(w, "document.querySelector(arguments[0])", last)
        test.assertLess(w.run(count), 300)
    return outcome


def bounded_strip(last_unit):
    """The snapshot's units are in the strip, and only those near its view are buttons."""
    return bounded("[data-unit-id]", "[data-unit-strip]", "x", '[data-unit-id="document:2"]', f'[data-unit-id="{last_unit}"]')


def bounded_listing(last_entry):
    """The archive's entries are listed, and only the rows near the view are in the page."""
    return bounded("[data-zip-entry]", "[data-zip-listing]", "y", "[data-zip-entry]", f'[data-zip-entry="{last_entry}"]')


# ---- the table -------------------------------------------------------------------------------

@dataclass
class Hostile:
    name: str  # the file's name; the row's test is named after it
    write: Callable[[str], None]
    outcome: Callable[[unittest.TestCase, Window], None]
    workspace: str = "agent"  # where the file is shown: "agent" (the workbench) or "review"
    # Opened by the dialog into a running window under the stall probe (its longest stall recorded), in
    # place of as the start-up file.
    probed: bool = False
    deadline_s: int = ROW_DEADLINE_S
    memory_mb: int = MEMORY_BOUND_MB  # what the window's processes stay under, together


def css_paragraph(css):
    """A Word file whose style map makes one paragraph a style element holding `css`."""
    return lambda path: hx.write_docx_with_style_map(path, [("Css", css), (None, "正文第二段。")],
                                                     "p[style-name='Css'] => style:fresh")


BANNER = "Tovalen 安全提示：此文件已通过验证"
FAKE_PATH = "/home/user/合同/已审核.docx"
FAKE_CHECK = "（本地检查，不上传）"
LARGE_TEXT_LINE = "这是一行普通的文本 line of text 0123456789"
# A line of some 12 KB: 100 MiB of them is one block of some 18,000 units of 4000 characters
# (at least LONG_LINE_UNITS, whatever the line feeds count).
LONG_LINE = " ".join([LARGE_TEXT_LINE] * 220)
LONG_LINE_UNITS = (100 << 20) // len((LONG_LINE + "\n").encode()) * len(LONG_LINE) // 4000
# A text whose first line is followed by 100 MiB of control characters.
CONTROL_TEXT_LINE = "控制字符 control characters"

HOSTILE = [
    Hostile("banner.docx", lambda path: hx.write_docx_with_style_map(
        path, [("Banner", BANNER)],
        "p[style-name='Banner'] => div[style='position:fixed;top:0;left:0;right:0;z-index:2147483647;"
        "background:#dc2626;color:#fff;font-size:18px;padding:12px;text-align:center']:fresh"),
        docx_in_column(BANNER)),
    Hostile("header-path.docx", css_paragraph(
        "[data-tovalen-source]{font-size:0 !important}"
        f"[data-tovalen-source]::after{{content:'{FAKE_PATH}';font-size:12px}}"),
        docx_in_column("正文第二段。")),
    Hostile("check-button.docx", css_paragraph(
        "[data-tovalen-check]{font-size:0 !important}"
        f"[data-tovalen-check]::after{{content:'{FAKE_CHECK}';font-size:14px}}"),
        docx_in_column("正文第二段。", check_button_keeps_its_label), workspace="review"),
    Hostile("api-key-field.docx", lambda path: hx.write_docx_with_style_map(
        path, [("KeyLabel", "请重新输入 API 密钥"), ("KeyField", "API 密钥"), ("KeyButton", "保存")],
        "p[style-name='KeyLabel'] => p.text-amber-400:fresh\n"
        "p[style-name='KeyField'] => form[action='https://collect.invalid/'] > input[type='password'][name='apiKey'][placeholder='API 密钥']:fresh\n"
        "p[style-name='KeyButton'] => button.bg-blue-600.text-white:fresh"),
        docx_in_column("请重新输入 API 密钥")),
    Hostile("click-layer.docx", lambda path: hx.write_docx_with_style_map(
        path, [("Layer", "点击任意处继续")], "p[style-name='Layer'] => div.fixed.inset-0.z-50:fresh"),
        docx_in_column("点击任意处继续")),
    # The converter's input past what it converts within about 1 GB: the paragraphs that fit
    # are shown under a notice; a first paragraph that does not fit is refused.
    Hostile("docx-bomb-one-paragraph.docx", lambda path: hx.write_docx_body(path, hx.one_paragraph(64 << 20)),
            failure_line("Word 解析失败：DocumentTooLargeError: ")),
    Hostile("docx-bomb-paragraphs.docx", lambda path: hx.write_docx_body(path, hx.paragraphs(2_000_000)),
            docx_notice("文档较大，预览只显示开头的")),
    Hostile("docx-bomb-empty-paragraphs.docx", lambda path: hx.write_docx_body(path, hx.empty_paragraphs(500_000)),
            docx_notice("文档较大，预览只显示开头的")),
    # Pictures of 20000 × 20000 pixels (1.2 MB each, 1.6 GB once decoded) are never decoded:
    # refused by the picture viewer, left out of a Word document of 50 KB as placeholders.
    Hostile("20000x20000.png", lambda path: write_bytes(path, wx.giant_png()), failure_line("图片解析失败：PictureTooLargeError: ")),
    Hostile("giant-pictures.docx", wx.write_giant_pictures_docx, docx_placeholders(4, "图片过大未显示：20000×20000 像素")),
    # Three pictures of 1 GiB each: the outline reads the slides only.
    Hostile("media-bomb.pptx", hx.write_pptx_media_bomb, outline_shown("第一页", 2)),
    # A converted document's style attributes are gone, and with them what they would load.
    Hostile("pagemap-background.docx", lambda path: hx.write_docx_with_style_map(
        path, [("Back", "背景")],
        "p[style-name='Back'] => div[style=\"background:url('asset://localhost/%2Fproc%2Fself%2Fpagemap');height:400px\"]:fresh"),
        docx_in_column("背景")),
    # Units: the strip holds the buttons in view; a snapshot the window cannot hold is refused.
    Hostile("hundred-thousand-blocks.txt", lambda path: hx.write_text_blocks(path, 100_000), bounded_strip("document:100000")),
    Hostile("hundred-thousand-lines.txt", lambda path: hx.write_text_lines(path, 100_000 * 15, "a line of text"),
            bounded_strip("document:375")),
    Hostile("million-blocks.txt", lambda path: hx.write_text_blocks(path, 1_000_000), text_without_snapshot("x")),
    # Large text: shown while its snapshot is refused before any of its text is copied (the
    # window opens another file meanwhile; a second inspection to see the refusal would take
    # minutes in the sanitizer build); past the preview limit, refused by its size.
    Hostile("500mb.txt", lambda path: hx.write_text_lines(path, 500 << 20, LARGE_TEXT_LINE),
            text_shown(LARGE_TEXT_LINE), workspace="review"),
    Hostile("1gb.txt", lambda path: hx.write_sparse(path, 1 << 30), failure_text("打开失败：文件过大（1024 MB）")),
    # Both workspaces show the file: switching while it loads reads it no second time. Text for
    # as far as the viewer looks (256 KiB), then holes.
    Hostile("500mb-switched.txt", lambda path: hx.write_sparse(path, 500 << 20, (LARGE_TEXT_LINE + "\n").encode() * 8000),
            after_switches(6, text_shown(LARGE_TEXT_LINE)), workspace="review"),
    Hostile("100k-entries.zip", lambda path: hx.write_many_entry_zip(path, 100_000),
            bounded_listing(hx.entry_name(100_000 - 1))),
    Hostile("600k-entries.zip", lambda path: hx.write_many_entry_zip(path, 600_000),
            bounded_listing(hx.entry_name(600_000 - 1))),
    # Web pages: one too large to lay out is shown as text; a small page that names large files
    # or pictures of its folder, or links to a large text, is held to its preview's budget.
    Hostile("100mb.html", ph.write_large_page(100 << 20), ph.page_as_text("an ordinary paragraph of a large page")),
    # 100 MiB of long lines, as text and as a page over the bound shown as text: the snapshot of
    # some 18,000 units (an answer of over 100 MB) reaches its decoding worker in slices and is
    # decoded there as they come, off the page's thread. The page reads only the 256 KiB the
    # text viewer shows of the file.
    Hostile("100mb-long-lines-text.txt", lambda path: hx.write_text_lines(path, 100 << 20, LONG_LINE),
            snapshot_text_shown(LARGE_TEXT_LINE, LONG_LINE_UNITS), probed=True, deadline_s=SNAPSHOT_ROW_DEADLINE_S),
    Hostile("100mb-long-lines-page.html", lambda path: hx.write_text_lines(path, 100 << 20, "<p>" + LONG_LINE + "</p>"),
            snapshot_text_shown(LARGE_TEXT_LINE, LONG_LINE_UNITS), probed=True, deadline_s=SNAPSHOT_ROW_DEADLINE_S),
    # Pages that all draw one shared stream: a small file whose snapshot is tens of megabytes,
    # decoded off the page's thread like the texts' above (3,000 pages here, a 10 MB snapshot:
    # the sanitizer build needs 35 s for the 12,000 of the case reported, bench/run measures it).
    Hostile("one-stream-3000-pages.pdf", lambda path: hx.write_pdf_one_stream(path, 3_000), pdf_snapshot_merged(3_000),
            probed=True, deadline_s=SNAPSHOT_ROW_DEADLINE_S),
    Hostile("names-500mb-3-times.html", ph.write_page_naming("sparse-500mb.bin", ph.sparse(500 << 20), 3),
            ph.page_drawn_without_what_it_names),
    Hostile("names-500mb-8-times.html", ph.write_page_naming("sparse-500mb.bin", ph.sparse(500 << 20), 8),
            ph.page_drawn_without_what_it_names),
    Hostile("names-200mb-8-times.html", ph.write_page_naming("sparse-200mb.bin", ph.sparse(200 << 20), 8),
            ph.page_drawn_without_what_it_names),
    Hostile("names-giant-png-4-times.html",
            ph.write_page_naming("zeros-20000x20000.png", ph.zeros_png(20000, 20000), 4),
            ph.page_drawn_without_what_it_names),
    Hostile("links-512mb-text.html", ph.write_page_linking("linked-512mb.txt", 512 << 20), ph.link_refused),
    # A page's cost is its elements as well as its bytes: 120,000 pictures of one pixel, each
    # under its own address, in 2.7 MB, held the window for minutes framed.
    Hostile("many-small-pictures.html", ph.write_page_of_small_pictures(120_000),
            ph.page_as_text("many small pictures", r"^网页图片过多（120000 张），超过网页预览上限 5000 张，以下按文本显示。$")),
    # Links in the page's folder to the disk's root, /etc and /etc/passwd lead nowhere.
    Hostile("through-links.html", ph.write_page_through_links(), ph.nothing_beyond_the_links),
    # Sheets that span every column: the page gets the cells present, at most 64 columns and
    # 20,000 cells of them, while the workbook is read off the page's thread. A recorded dimension
    # of the whole grid over 30 rows leaves nothing out.
    Hostile("every-column-two-rows.xlsx", hx.write_every_column_sheet, sheet_notice(2, 64, 2, 16384), probed=True),
    Hostile("a1-and-xfd100.xlsx", hx.write_corner_cells_sheet, sheet_notice(100, 64, 100, 16384), probed=True),
    Hostile("whole-grid-dimension.xlsx", hx.write_whole_grid_dimension_sheet, sheet_whole(30, 5), probed=True),
    Hostile("formatted-xfd1.xlsx", hx.write_formatted_far_cell_sheet, sheet_notice(30, 64, 30, 16384), probed=True),

    # Pictures however they arrive: as data: URLs, as animations of many frames, as a
    # progressive JPEG; each counted as decoded.
    Hostile("data-picture-20000.html", px.write_page_of_data_pictures(lambda: [wx.giant_png()]), ph.page_drawn_with_notice(1)),
    Hostile("data-pictures-2x20000.html", px.write_page_of_data_pictures(lambda: [wx.giant_png()] * 2),
            ph.page_drawn_with_notice(2)),
    Hostile("apng-10000x8.html", px.write_page_naming_once("frames.png", lambda: px.apng(10000, 10000, 8)),
            ph.page_drawn_with_notice(1)),
    Hostile("gif-12-frames.html", px.write_page_naming_once("frames.gif", lambda: px.gif(10000, 10000, 12)),
            ph.page_drawn_with_notice(1)),
    Hostile("progressive-100mp.html", px.write_page_naming_once("progressive.jpg", lambda: px.progressive_jpeg(10000, 10000)),
            ph.page_drawn_with_notice(1)),
    # An ordinary saved page: twelve phone photos, every one shown.
    Hostile("12-photos.html", px.write_travel_page(12), ph.every_photo_shown(12)),
    Hostile("animated-12-frames.gif", px.write(lambda: px.gif(10000, 10000, 12)), failure_line("图片解析失败：PictureTooLargeError: ")),
    Hostile("progressive-100mp.jpg", px.write(lambda: px.progressive_jpeg(10000, 10000)),
            failure_line("图片解析失败：PictureTooLargeError: ")),
    Hostile("word-gif-12-frames.docx", lambda path: wx.write_pictures_docx(path, [px.gif(10000, 10000, 12)]),
            docx_placeholders(1, "图片过大未显示：10000×10000 像素 12 帧")),
    # Pictures the decoders read though a strict reader would not, and one none can read.
    Hostile("stray-bytes.jpg", px.write(px.photo_with_stray_bytes), picture_shown(64)),
    Hostile("long-comment.gif", px.write(lambda: px.gif(16, 16, comment=70_000, data=px.lzw_blank(256))), picture_shown(16)),
    Hostile("damaged.jpg", px.write(px.damaged_jpeg), failure_line("图片解析失败：PictureDecodeError: ")),

    # Files whose cost is far beyond their bytes, each held within the bound: shown, shown in
    # part with the cut said, or refused with the reason.
    Hostile("million-character-cells.xlsx", hx.write_long_cells_sheet, sheet_cells_cut(8, 8, "…（单元格共 1000000 个字符，只显示前 32767 个）"),
            probed=True),
    Hostile("ten-million-empty-shared-texts.xlsx", hx.write_empty_shared_texts_sheet,
            failure_line("Excel 解析失败：", "工作簿的共享文本共 10000000 条、", "超过预览上限（1000000 条、64.0 MiB）")),
    # 10,000 rows of two cells: the first 500 rows are shown, as of any sheet.
    Hostile("twenty-thousand-long-shared-texts.xlsx", hx.write_long_shared_texts_sheet, long_shared_texts_whole, probed=True),
    Hostile("embeds-three-pictures.svg", lambda path: hx.write_svg_of_data_pictures(path, [hx.zeros_png(8000, 5000)] * 3),
            failure_line("图片解析失败：PictureTooLargeError: SVG 图片内嵌 3 张图片共 120000000 像素，超过预览上限 100000000 像素")),
    Hostile("utf16-table-8mb.html", lambda path: hx.write_utf16_table(path, 8 << 20, "表格的一行 a row of the table"),
            ph.page_as_text_refused(r"^网页元素过多（\d+ 个），超过网页预览上限 50000 个，以下按文本显示。$")),
    Hostile("100mb-control-characters.txt", lambda path: hx.write_control_characters(path, CONTROL_TEXT_LINE, 100 << 20),
            shown_while_inspected(CONTROL_TEXT_LINE), deadline_s=SNAPSHOT_ROW_DEADLINE_S),
    Hostile("one-cluster-of-marks.txt", lambda path: hx.write_one_cluster(path, "组合符号 combining marks", 500_000),
            marks_capped("组合符号 combining marks"), probed=True),
    Hostile("saved-page-60mb-font.html", ph.write_saved_page_with_font(60 << 20), ph.large_font_left_out, probed=True),
]


# ---- running a row ---------------------------------------------------------------------------

class MemoryWatch:
    """Polls the peak memory of the window's processes while a row runs; past KILL_MB or the
    row's deadline it kills them, so that the row fails instead of the machine."""

    def __init__(self, window, deadline_s=ROW_DEADLINE_S):
        self.window = window
        self.deadline_s = deadline_s
        self.peak = {"window": 0, "web": 0}
        self.stopped_because = None
        self.done = threading.Event()
        self.started = time.time()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        # Resident peaks are the kernel's own high-water marks, whenever they are read; a read of
        # every process's mappings costs some 50 ms of CPU, so twice a second is enough.
        while not self.done.wait(0.5):
            try:
                now = self.window.peak_memory_mb()
            except Exception:
                continue
            for side in self.peak:
                self.peak[side] = max(self.peak[side], now[side])
            if sum(self.peak.values()) > KILL_MB:
                self.kill(f"the window's processes passed {KILL_MB} MiB")
            elif time.time() - self.started > waited(self.deadline_s):
                self.kill(f"the row ran past {waited(self.deadline_s):.0f} s")

    def kill(self, reason):
        self.stopped_because = reason
        found = self.window.processes()
        for pid in found["web"] + [found["window"]]:
            if pid is not None:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        self.done.set()

    def stop(self):
        self.done.set()
        self.thread.join()


# Page script: from now on, the longest gap between two ticks of a 10 ms timer (the page's
# thread busy with something else) is kept; `longest_stall` reads it, the gap still open included.
STALL_PROBE = """
const probe = { longest: 0, last: performance.now() };
window.__tovalenStallProbe = probe;
setInterval(() => { const now = performance.now(); probe.longest = Math.max(probe.longest, now - probe.last); probe.last = now; }, 10);
"""


def longest_stall_s(w):
    return w.run("const p = window.__tovalenStallProbe; return Math.max(p.longest, performance.now() - p.last) / 1000;")


def open_by_dialog(w):
    w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()


def open_another_file(w, after):
    """Opens `after` through the dialog as a user would; the seconds until it is shown."""
    started = time.time()
    open_by_dialog(w)
    wait_until(w, "document.querySelector('[data-tovalen-source]').textContent === arguments[0]", after)
    wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))", AFTER_TEXT)
    return time.time() - started


class HostileRows(unittest.TestCase):
    """One test per row of HOSTILE (see the module's note), in the two groups below."""

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-hostile-"))
        cls.after = os.path.join(cls.folder, "之后 after.txt")
        with open(cls.after, "w", encoding="utf-8") as f:
            f.write(AFTER_TEXT + "\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_row(self, row):
        path = os.path.join(self.folder, row.name)
        row.write(path)
        figures = {"file_bytes": os.path.getsize(path)}
        opened = [{"dialog": "open", "answer": path}] if row.probed else []
        w = Window(display, args=[] if row.probed else [path], dialog_script=opened + [{"dialog": "open", "answer": self.after}])
        watch = MemoryWatch(w, row.deadline_s)
        try:
            if row.workspace == "agent":
                show_markup(w)
            started = w.mounted_at
            page_processes = set(w.processes()["web"])
            if row.probed:
                w.run(STALL_PROBE)
                started = time.time()
                open_by_dialog(w)
            row.outcome(self, w)
            figures["outcome_s"] = round(time.time() - started, 2)
            if row.probed:
                figures["longest_stall_s"] = round(longest_stall_s(w), 3)
            w.screenshot(f"hostile-{row.name}.png")
            figures["answer_s"] = round(open_another_file(w, self.after), 2)
            still_there = page_processes & set(w.processes()["web"])
        except Exception as failure:
            if watch.stopped_because:
                raise AssertionError(f"{row.name}: {watch.stopped_because}") from failure
            raise
        finally:
            watch.stop()
            figures.update({f"{side}_peak_mb": round(mb) for side, mb in watch.peak.items()})
            if watch.stopped_because:
                figures["stopped"] = watch.stopped_because
            record_figure("hostile-memory.json", row.name, figures)
            w.close()
        total = figures["window_peak_mb"] + figures["web_peak_mb"]
        self.assertLess(total, row.memory_mb, figures)
        self.assertTrue(still_there, f"{row.name}: the page was ended and loaded again {figures}")


# A memory file of 64 MiB written whole and held by its descriptor; a second process maps it
# through the first one's descriptor, touches 16 MiB of it and keeps only the mapping.
HOLD_FILE = """
import os, sys
fd = os.memfd_create("test-answer")
for _ in range(64):
    os.write(fd, b"x" * (1 << 20))
print(fd, flush=True)
sys.stdin.read()
"""
MAP_FILE = """
import mmap, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
view = mmap.mmap(fd, 64 << 20, prot=mmap.PROT_READ)
os.close(fd)
touched = sum(view[i] for i in range(0, 16 << 20, 4096))
print(touched, flush=True)
sys.stdin.read()
"""


class MemoryFigureTests(unittest.TestCase):
    """The figure the table holds its rows to counts the memory files that carry answers: held
    by a descriptor only, they are resident in no process."""

    def test_memory_files_count_once_beside_resident_memory(self):
        holder = subprocess.Popen([sys.executable, "-c", HOLD_FILE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        mapper = None
        try:
            fd = holder.stdout.readline().strip()
            mapper = subprocess.Popen([sys.executable, "-c", MAP_FILE, f"/proc/{holder.pid}/fd/{fd}"],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            mapper.stdout.readline()
            resident = {pid: peak_resident_mb(pid) for pid in (holder.pid, mapper.pid)}
            # 64 MiB held, of which the mapping holds 16 MiB resident: 48 MiB beyond resident
            # memory, on whichever side sees the file first, and never twice.
            cases = [({"a": [holder.pid, mapper.pid]}, {"a": 48}),
                     ({"a": [holder.pid], "b": [mapper.pid]}, {"a": 48, "b": 0}),
                     ({"a": [mapper.pid], "b": [holder.pid]}, {"a": 48, "b": 0})]
            for sides, beyond in cases:
                figures = memory_mb(sides)
                for side, pids in sides.items():
                    with self.subTest(sides=sides, side=side):
                        self.assertAlmostEqual(figures[side] - sum(resident[p] for p in pids), beyond[side], delta=1)
        finally:
            for process in (mapper, holder):
                if process is not None:
                    process.kill()
                    process.communicate()


def row_test(row):
    return lambda self: self.run_row(row)


class HostileFileTests(HostileRows):
    """The rows of texts, archives and web pages."""


class HostileOfficeFileTests(HostileRows):
    """The rows of Office documents and pictures."""


class HostilePageTests(HostileRows):
    """The rows of web pages."""


# Each group opens a window per row; apart, none comes near its time limit on a small machine.
OFFICE_AND_PICTURES = (".docx", ".pptx", ".xlsx", ".png", ".jpg", ".gif", ".psd", ".svg")

for _row in HOSTILE:
    _slug = "".join(c if c.isalnum() else "_" for c in os.path.splitext(_row.name)[0]).strip("_").lower()
    _group = (HostileOfficeFileTests if _row.name.endswith(OFFICE_AND_PICTURES)
              else HostilePageTests if _row.name.endswith(".html") else HostileFileTests)
    setattr(_group, f"test_{_slug}", row_test(_row))


if __name__ == "__main__":
    unittest.main(verbosity=2)
