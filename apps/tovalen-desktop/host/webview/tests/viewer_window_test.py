#!/usr/bin/python3
"""The format viewers in the real window: the units each reports, the overlay over what it
draws, its failure lines, hostile files that must end in the viewer's own error while the page
stays responsive, and the timings of large documents (written to <artifacts>/panel-timings.json).

Run by ctest, one class per test entry:  python3 viewer_window_test.py ViewerPdfTests
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_fixtures as fx  # noqa: E402
from panel_window_test import BYTES_ARRIVED, REVEAL_UNIT, rect_of, show_markup, wait_until  # noqa: E402
from png_pixels import png_rows  # noqa: E402
from window_session import module_display  # noqa: E402
from window_session import Window as ProgramWindow  # noqa: E402

# The timings of large documents are measured by bench/run, not held here.


def Window(*args, **kwargs):
    """The program's window showing its start-up file where marks are drawn (the agent
    workbench, whose panel carries the overlay); the window opens on the read-only review."""
    window = ProgramWindow(*args, **kwargs)
    try:
        show_markup(window)
    except BaseException:
        window.close()
        raise
    return window


display = None


setUpModule, tearDownModule = module_display(__name__)


class Folder:
    def __init__(self):
        self.path = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-viewers-"))

    def __call__(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class ViewerTestCase(unittest.TestCase):
    """A group of viewer cases sharing one temporary folder for their files."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Folder()

    @classmethod
    def tearDownClass(cls):
        cls.folder.remove()


def strip(w):
    return w.run("return Array.from(document.querySelectorAll('[data-unit-id]'), (b) => [b.dataset.unitId, b.textContent]);")


def click_unit(w, unit_id):
    w.run("document.querySelector(`[data-unit-id=\"${arguments[0]}\"]`).click();", unit_id)


def ms_after_bytes_until(w, condition):
    """Milliseconds from the bytes' arrival to the first frame at which the element of
    `condition` (selector, optional text it must hold) is there, checked in the page at every frame."""
    w.session.set_script_timeout(180)
    answer = w.run_async(
        "const name = args[0], selector = args[1], text = args[2];"
        "const met = () => { const e = document.querySelector(selector); return e && (!text || e.textContent.includes(text)); };"
        "while (!met()) await new Promise((r) => requestAnimationFrame(r));"
        "const marks = performance.getEntriesByName(name); return performance.now() - marks[marks.length - 1].startTime;", BYTES_ARRIVED, *condition)
    if "ok" not in answer:
        raise AssertionError(answer)
    return answer["ok"]


def page_switch_ms(w, n, pages):
    """In a PDF of `pages` pages: from the click on page n's button to the frame at which page
    n's marker is on the canvas and the overlay lies over page n."""
    x = (fx.pdf_marker_x(n) + 10) * 1.5
    answer = w.run_async(
        REVEAL_UNIT + "const [unit, x, count] = args; const c = document.querySelector('canvas');"
        "const button = await revealUnit(unit, Number(unit.slice(5)) - 1, count);"
        "const t0 = performance.now(); button.click();"
        "const black = () => { const d = c.getContext('2d').getImageData(x, 198, 1, 1).data; return d[0] + d[1] + d[2] === 0 && d[3] === 255; };"
        "while (!black() || !document.querySelector(`[data-tovalen-overlay=\"${unit}\"]`))"
        "  await new Promise((r) => requestAnimationFrame(r));"
        "return performance.now() - t0;", f"page:{n}", x, pages)
    if "ok" not in answer:
        raise AssertionError(answer)
    return answer["ok"]


def pixel(w, selector, x, y):
    return w.run("const c = document.querySelector(arguments[0]);"
                 "return Array.from(c.getContext('2d').getImageData(arguments[1], arguments[2], 1, 1).data);",
                 selector, x, y)


def ink_mask(w, box):
    """The canvas inside `box` (left, top, width, height in canvas pixels) as a text of "1" for
    each dark pixel and "0" for each other, row by row."""
    return w.run("const d = document.querySelector('canvas').getContext('2d').getImageData(...arguments).data;"
                 "let m = ''; for (let i = 0; i < d.length; i += 4) m += d[i] + d[i + 1] + d[i + 2] < 384 && d[i + 3] === 255 ? '1' : '0';"
                 "return m;", *[round(v) for v in box])


def failure_text(w):
    return wait_until(w, "document.querySelector('[data-viewer-failure]') && document.querySelector('[data-viewer-failure]').textContent")


def assert_responsive(test, w):
    """The page still runs its frames and reaches the window's commands after the file."""
    frames = w.run_async("const t0 = performance.now(); for (let i = 0; i < 5; i++) await new Promise((r) => requestAnimationFrame(r));"
                         "return performance.now() - t0;")
    # A generous bound: a page stuck in a bomb would not run five frames at all.
    test.assertLess(frames["ok"], 10000)
    test.assertIn("ok", w.invoke("tovalen_actions"))


def assert_overlay_over(test, w, selector):
    target, overlay = rect_of(w, selector), rect_of(w, "[data-tovalen-overlay]")
    for side in ("left", "top", "width", "height"):
        test.assertAlmostEqual(overlay[side], target[side], delta=0.5, msg=(side, target, overlay))


class ViewerPdfTests(ViewerTestCase):
    """Three pages of different sizes, the third rotated in the file; a broken PDF."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pdf = cls.folder("三页.pdf")
        fx.write_pdf(cls.pdf, [(595, 842, 0, fx.pdf_marker_x(1)), (300, 400, 0, fx.pdf_marker_x(2)),
                               (595, 842, 90, fx.pdf_marker_x(3))])
        cls.window = Window(display, args=[cls.pdf])

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        super().tearDownClass()

    def canvas_size(self):
        return self.window.run("const c = document.querySelector('canvas'); return [c.width, c.height];")

    def test_pages_are_units_each_drawn_at_one_and_a_half_pixels_per_point_under_the_overlay(self):
        w = self.window
        wait_until(w, "document.querySelectorAll('[data-unit-id]').length === 3")
        self.assertEqual(strip(w), [["page:1", "第 1 页"], ["page:2", "第 2 页"], ["page:3", "第 3 页"]])
        wait_until(w, "document.querySelector('[data-tovalen-overlay=\"page:1\"]')")
        self.assertEqual(self.canvas_size(), [892, 1263])
        assert_overlay_over(self, w, "canvas")
        # The page's marker square (20 pt at x, 122 pt from the top) is black on the drawn page.
        self.assertEqual(pixel(w, "canvas", (fx.pdf_marker_x(1) + 10) * 1.5, 132 * 1.5)[:3], [0, 0, 0])
        for unit, size in (("page:2", [450, 600]), ("page:3", [1263, 892]), ("page:1", [892, 1263])):
            click_unit(w, unit)
            wait_until(w, "(() => { const c = document.querySelector('canvas'); return c.width === arguments[0] && c.height === arguments[1]; })()", *size)
            wait_until(w, "document.querySelector(`[data-tovalen-overlay=\"${arguments[0]}\"]`)", unit)
            time.sleep(0.2)
            assert_overlay_over(self, w, "canvas")
        click_unit(w, "page:2")
        wait_until(w, "document.querySelector('canvas').width === 450")
        w.screenshot("viewer-pdf.png")

    def test_chinese_in_a_font_that_the_pdf_does_not_embed_is_drawn(self):
        path = self.folder("中文.pdf")
        fx.write_cjk_pdf(path)
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelector('[data-tovalen-overlay=\"page:1\"]')")
            self.assertEqual(w.run("const c = document.querySelector('canvas'); return [c.width, c.height];"), [600, 300])
            w.screenshot("viewer-pdf-cjk.png")
            text, size, x, y = fx.CJK_LINE
            # Each character's em square, 1.5 pixels per point, with the page's y axis turned down.
            cells = [ink_mask(w, ((x + i * size) * 1.5, (200 - y - 0.88 * size) * 1.5, size * 1.5, size * 1.5))
                     for i in range(len(text))]
            self.assertGreater(ink_mask(w, (40 * 1.5, 30 * 1.5, 100 * 1.5, 25 * 1.5)).count("1"), 100, "no Latin line")
            inked = [cell.count("1") for cell in cells]
            self.assertTrue(all(n > 200 for n in inked), f"a character of {text} is missing: {inked}")
            # Six characters, not one missing-glyph box six times: no two cells draw the same picture.
            differing = min(sum(a != b for a, b in zip(cells[i], cells[j]))
                            for i in range(len(cells)) for j in range(i + 1, len(cells)))
            self.assertGreater(differing, 200, "two characters are drawn alike")

    def test_a_broken_pdf_shows_the_pdf_failure_line(self):
        broken = self.folder("broken.pdf")
        with open(broken, "wb") as f:
            f.write(b"%PDF-1.7\n1 0 obj << /Type /Catalog >> garbage without a trailer\n")
        with Window(display, args=[broken]) as w:
            self.assertTrue(failure_text(w).startswith("PDF 解析失败："), failure_text(w))
            assert_responsive(self, w)


class ViewerOfficeTests(ViewerTestCase):
    """Word, Excel and the slide outline, with their failure lines and bombs."""

    def test_word_is_shown_sanitised_with_links_that_lead_nowhere(self):
        path = self.folder("文档.docx")
        fx.write_docx(path, ["第一段 a & b <c>", "第二段"], ["javascript:alert(1)", "file:///etc/passwd", "https://example.com/"])
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelector('h1') && document.querySelector('h1').textContent === '标题 Title'")
            self.assertIn("第一段 a & b <c>", w.run("return document.querySelector('.bg-white').textContent;"))
            links = w.run("return Array.from(document.querySelectorAll('.bg-white a'), (a) => [a.textContent, a.getAttribute('href')]);")
            self.assertEqual(links, [["javascript:alert(1)", None], ["file:///etc/passwd", None], ["https://example.com/", None]])
            self.assertEqual(w.run("return document.querySelectorAll('.bg-white td').length;"), 2)
            # The snapshot's paragraphs fill the strip; the overlay fills the scrolling area.
            wait_until(w, "document.querySelector('[data-unit-id=\"paragraph:2\"]')")
            wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
            area = rect_of(w, ".bg-white")
            overlay = rect_of(w, "[data-tovalen-overlay]")
            self.assertEqual((overlay["left"], overlay["top"], overlay["width"]), (area["left"], area["top"], area["width"]))
            w.screenshot("viewer-docx.png")

    def test_sheets_are_units_and_the_active_sheet_is_a_table_of_raw_values(self):
        path = self.folder("表.xlsx")
        fx.write_xlsx(path, {"Data": [["name", 0.5], ["<b>x</b>", 12]], "Chart": [[True, None, 3]]})
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelectorAll('[data-unit-id]').length === 2")
            self.assertEqual([u[0] for u in strip(w)], ["sheet:1", "sheet:2"])
            cells = lambda: w.run("return Array.from(document.querySelectorAll('td'), (c) => c.textContent);")  # noqa: E731
            wait_until(w, "document.querySelectorAll('td').length === 4")
            self.assertEqual(cells(), ["name", "0.5", "<b>x</b>", "12"])
            self.assertEqual(w.run("return document.querySelectorAll('td b').length;"), 0)
            click_unit(w, "sheet:2")
            wait_until(w, "document.querySelectorAll('td').length === 3")
            self.assertEqual(cells(), ["true", "", "3"])
            w.screenshot("viewer-xlsx.png")

    def test_the_slide_outline_in_slide_order_with_references_decoded(self):
        path = self.folder("演示.pptx")
        fx.write_pptx(path, {10: ["ten"], 2: [], 1: ["R&amp;D &lt;tag&gt; &#20013;&#x6587;", "second"]})
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
            shown = wait_until(w, "document.querySelector('.whitespace-pre-wrap') && document.querySelector('.whitespace-pre-wrap').textContent")
            self.assertEqual(shown, "R&D <tag> 中文 second")
            self.assertEqual([u[0] for u in strip(w)], ["slide:1", "slide:2", "slide:3"])
            click_unit(w, "slide:2")
            wait_until(w, "document.querySelector('.whitespace-pre-wrap').textContent === '（无文字内容）'")
            click_unit(w, "slide:3")
            wait_until(w, "document.querySelector('.whitespace-pre-wrap').textContent === 'ten'")
            w.screenshot("viewer-pptx.png")


class ViewerArchiveTests(ViewerTestCase):
    """Archive listings and Photoshop layers."""

    def test_the_listing_in_one_order_in_every_locale_with_the_empty_file_banner(self):
        import zipfile
        path = self.folder("包.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, text in (("c.txt", "sea"), ("b.txt", "bee"), ("B.txt", "big bee"), ("a/", ""), ("a/x.txt", "")):
                z.writestr(name, text)
        # The web view's default language follows the process's locale; under C.UTF-8 it
        # compares by code point, which would put B.txt first.
        for locale in ("zh_CN.UTF-8", "C.UTF-8"):
            with self.subTest(locale=locale), Window(display, args=[path], env={"LANG": locale, "LC_ALL": locale}) as w:
                wait_until(w, "document.querySelectorAll('[data-zip-entry]').length === 5")
                rows = w.run("return Array.from(document.querySelectorAll('[data-zip-entry]'), (r) => r.innerText.replace(/\\s+/g, ' ').trim());")
                self.assertEqual(rows, ["a/", "a/x.txt 0 B", "b.txt 3 B", "B.txt 7 B", "c.txt 3 B"])
                self.assertIn("发现 1 个空文件（0 字节），可能是打包时缺失", w.run("return document.body.textContent;"))
                self.assertEqual(w.run("return getComputedStyle(document.querySelector('[data-zip-entry=\"a/x.txt\"]')).color;"),
                                 w.run("return getComputedStyle(document.querySelector('.text-red-400')).color;"))
                wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
                w.screenshot(f"viewer-zip-{locale}.png")

    def test_photoshop_layers_flattened_bottom_first_with_groups_and_hidden_layers(self):
        path = self.folder("层.psd")
        fx.write_psd(path, 64, 48, [
            ("Background", (0, 0, 48, 64), (255, 255, 255), False, None),
            ("</Layer group>", (0, 0, 0, 0), (0, 0, 0), True, 3),
            ("Shape", (8, 8, 24, 40), (255, 0, 0), False, None),
            ("Group", (0, 0, 0, 0), (0, 0, 0), False, 1),
            ("Text", (30, 10, 40, 50), (0, 0, 255), False, None),
            ("Old", (0, 0, 10, 10), (0, 255, 0), True, None),
        ])
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelectorAll('[data-unit-id]').length === 5")
            self.assertEqual(strip(w), [["composite", "合成预览"], ["layer-0", "图层：Background"], ["layer-1", "图层：Shape"],
                                        ["layer-2", "图层：Text"], ["layer-3", "图层：Old（隐藏）"]])
            canvas_size = "(() => { const c = document.querySelector('canvas'); return c && [c.width, c.height]; })()"
            self.assertEqual(wait_until(w, canvas_size), [64, 48])
            for unit, size, colour in (("layer-1", [32, 16], [255, 0, 0]), ("layer-2", [40, 10], [0, 0, 255])):
                click_unit(w, unit)
                wait_until(w, f"JSON.stringify({canvas_size}) === arguments[0]", str(size).replace(" ", ""))
                self.assertEqual(pixel(w, "canvas", 1, 1)[:3], colour)
                wait_until(w, "document.querySelector(`[data-tovalen-overlay=\"${arguments[0]}\"]`)", unit)
                assert_overlay_over(self, w, "canvas")
            w.screenshot("viewer-psd.png")


# From the bytes' arrival until the model view holds its vertices (or the view failed), the
# bridge's trivial call made every 20 ms: what was shown and how many calls were answered.
MODEL_SHOWN_WHILE_CALLING = """
const arrived = args[0];
while (performance.getEntriesByName(arrived).length === 0) await new Promise((r) => setTimeout(r, 10));
const shown = () => document.querySelector('[data-model-view]')?.dataset.modelVertices
  ?? document.querySelector('[data-viewer-failure]')?.textContent;
let calls = 0;
while (!shown()) {
  await window.__tovalenBridge.invoke("tovalen_actions");
  calls++;
  await new Promise((r) => setTimeout(r, 20));
}
return {shown: shown(), calls};
"""


class ViewerModelTests(ViewerTestCase):
    """A DXF drawing fitted onto its canvas; models in the 3-D scene."""

    def test_a_dxf_line_and_arc_fitted_with_the_arc_counter_clockwise(self):
        path = self.folder("图纸.dxf")
        fx.write_dxf(path, [fx.dxf_line(0, 0, 100, 50), fx.dxf_arc(50, 25, 10, 0, 90)])
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
            assert_overlay_over(self, w, "canvas")
            # A one-pixel line is smoothed over its neighbours: the darkest of the 3 × 3 around a point.
            dark = lambda x, y: w.run(  # noqa: E731
                "const d = document.querySelector('canvas').getContext('2d').getImageData(arguments[0] - 1, arguments[1] - 1, 3, 3).data;"
                "let least = 765; for (let i = 0; i < d.length; i += 4) least = Math.min(least, d[i] + d[i + 1] + d[i + 2]);"
                "return least < 600;", round(x), round(y))
            # The line runs from canvas (40, 480) to (760, 120); the arc, radius 72 around the
            # centre (400, 300), from the drawing's +x axis up to its +y axis: up-right on screen.
            self.assertTrue(dark(41, 479) and dark(759, 121) and dark(400, 300))
            self.assertTrue(dark(400 + 72 * 0.7071, 300 - 72 * 0.7071), "the quarter arc is not up and to the right")
            self.assertFalse(dark(400 + 72 * 0.7071, 300 + 72 * 0.7071), "the arc was drawn the wrong way round")
            self.assertFalse(dark(400 - 72 * 0.7071, 300 - 72 * 0.7071))
            self.assertEqual(strip(w), [])
            w.screenshot("viewer-dxf.png")

    def test_models_are_shown_in_the_scene_or_fail_with_the_model_line(self):
        for name, write in (("cube.stl", fx.write_stl_cube), ("triangle.glb", fx.write_glb_triangle)):
            path = self.folder(name)
            write(path)
            with Window(display, args=[path]) as w:
                state = wait_until(w, "(document.querySelector('[data-model-view] canvas') && document.querySelector('[data-tovalen-overlay]') && 'scene')"
                                      " || (document.querySelector('[data-viewer-failure]') && document.querySelector('[data-viewer-failure]').textContent)")
                if state != "scene":
                    # Without WebGL in this display the renderer cannot start: the view says so.
                    self.assertTrue(state.startswith("3D 模型解析失败："), state)
                    continue
                self.assertEqual(w.run("const c = document.querySelector('[data-model-view] canvas'); return [c.width, c.height];"), [800, 600])
                assert_overlay_over(self, w, "[data-model-view]")
                w.screenshot(f"viewer-{name}.png")

    def test_a_scan_of_a_million_triangles_is_read_off_the_page_and_shown(self):
        """A 700 × 700 OBJ scan is read in a worker: the page keeps answering (the watchdog never
        ends it), the scene holds the scan's vertices, the pass shown drew every one of its
        triangles (cut into pieces drawn over several frames) and the canvas shows the surface."""
        path = self.folder("scan700.obj")
        fx.write_obj_scan(path, 700)
        with Window(display, args=[path]) as w:
            web = w.processes()["web"]
            stopped = "(document.querySelector('[data-tovalen-message-bar]')?.textContent ?? '').includes('已停止预览') && 'stopped'"
            state = wait_until(w, f"({stopped}) || document.querySelector('[data-model-view]')?.dataset.modelVertices"
                                  " || document.querySelector('[data-viewer-failure]')?.textContent", timeout=300)
            self.assertEqual(state, "490000")
            self.assertEqual(w.run("return document.querySelector('[data-model-view]').dataset.modelTriangles"), str(699 * 699 * 2))
            self.assertEqual(w.processes()["web"], web, "the web process was ended")
            assert_overlay_over(self, w, "[data-model-view]")
            # The surface fills the middle of the view: no pixel there is the scene's background.
            box = rect_of(w, "[data-model-view] canvas")
            left, top = round(box["left"]) + 350, round(box["top"]) + 250
            _, channels, rows = png_rows(w.session.get_screenshot_as_png(), top + 100)
            middle = {bytes(rows[y][x * channels:x * channels + 3]) for y in range(top, top + 100, 10) for x in range(left, left + 100, 10)}
            self.assertNotIn(bytes((0x1a, 0x1a, 0x1a)), middle)
            w.screenshot("viewer-scan700.obj.png")
            self.assertLess(w.peak_memory_mb()["web"], 1024)


    def test_gltf_models_are_read_off_the_page_with_their_pictures_the_right_way_up(self):
        """A textured GLB square and a 700 × 700 GLB scan are read in the worker: the page answers
        calls from the bytes' arrival until the scene holds the file's vertices, and the square's
        picture is drawn with its top row up (red above, blue below)."""
        for name, write, vertices in (("square.glb", fx.write_glb_textured, "4"), ("scan700.glb", fx.write_glb_grid, "490000")):
            path = self.folder(name)
            write(path)
            with self.subTest(name), Window(display, args=[path]) as w:
                web = w.processes()["web"]
                w.session.set_script_timeout(300)
                answer = w.run_async(MODEL_SHOWN_WHILE_CALLING, BYTES_ARRIVED)
                self.assertEqual(answer["ok"]["shown"], vertices, answer)
                self.assertEqual(w.processes()["web"], web, "the web process was ended")
                if vertices == "490000":
                    # The large file is read over many of the page's turns, each call answered.
                    self.assertGreater(answer["ok"]["calls"], 1, answer)
                assert_overlay_over(self, w, "[data-model-view]")
                w.screenshot(f"viewer-{name}.png")
                if vertices != "4":
                    continue
                # The square's middle fills the middle of the view; +y is up on the screen.
                box = rect_of(w, "[data-model-view] canvas")
                x, y = round(box["left"]) + 400, round(box["top"]) + 300
                _, channels, rows = png_rows(w.session.get_screenshot_as_png(), y + 80)
                above, below = (rows[y + dy][x * channels:x * channels + 3] for dy in (-80, 80))
                self.assertGreater(above[0], 2 * above[2], f"above the middle: {list(above)}")
                self.assertGreater(below[2], 2 * below[0], f"below the middle: {list(below)}")


    def test_the_fixed_view_is_centred_when_it_fits_and_reachable_to_every_edge_when_not(self):
        drawing, model = self.folder("edges.dxf"), self.folder("edges.stl")
        fx.write_dxf(drawing, [fx.dxf_line(0, 0, 100, 50)])
        fx.write_stl_cube(model)
        for path in (drawing, model):
            with Window(display, args=[path]) as w:
                state = wait_until(w, "(document.querySelector('[data-tovalen-overlay]') && 'view')"
                                      " || (document.querySelector('[data-viewer-failure]') && document.querySelector('[data-viewer-failure]').textContent)")
                if state != "view":
                    self.assertTrue(state.startswith("3D 模型解析失败："), state)  # no WebGL in this display
                    continue
                for width, height in ((900, 600), (1440, 900)):
                    with self.subTest(os.path.basename(path), size=(width, height)):
                        w.session.set_window_size(width, height)
                        wait_until(w, "window.innerWidth === arguments[0] && window.innerHeight === arguments[1]", width, height)
                        time.sleep(0.2)
                        self.assert_every_edge_reachable(w, f"viewer-{os.path.basename(path)}-{width}x{height}.png")

    def assert_every_edge_reachable(self, w, screenshot):
        """Scrolled to the top left, the box's left and top edges are in view; to the bottom right,
        its right and bottom edges; to the top right, the whole mark-up toolbar. Along an axis
        where the box fits, it is centred."""
        # The overlay's layer fills the fixed box, which sits in the scrolling area.
        place = ("const o = document.querySelector('[data-tovalen-overlay]'), box = o.parentElement.parentElement, a = box.parentElement;"
                 "a.scrollLeft = arguments[0]; a.scrollTop = arguments[1];"
                 "const r = a.getBoundingClientRect(), b = box.getBoundingClientRect();"
                 "const t = o.querySelector('button').parentElement.getBoundingClientRect();"
                 "const view = {left: r.left + a.clientLeft, top: r.top + a.clientTop};"
                 "view.right = view.left + a.clientWidth; view.bottom = view.top + a.clientHeight;"
                 "const edges = (e) => ({left: e.left, top: e.top, right: e.right, bottom: e.bottom});"
                 "return {view, box: edges(b), tools: edges(t), fits: [a.scrollWidth <= a.clientWidth, a.scrollHeight <= a.clientHeight]};")
        far = 10 ** 6
        first = w.run(place, 0, 0)
        w.screenshot(screenshot)
        self.assert_within(first["view"], first["box"], ("left", "top"), first)
        last = w.run(place, far, far)
        self.assert_within(last["view"], last["box"], ("right", "bottom"), last)
        toolbar = w.run(place, far, 0)
        w.screenshot(screenshot.replace(".png", "-scrolled-right.png"))
        self.assert_within(toolbar["view"], toolbar["tools"], ("left", "top", "right", "bottom"), toolbar)
        view, box = first["view"], first["box"]
        fits_across, fits_down = first["fits"]
        if fits_across:
            self.assertAlmostEqual(box["left"] - view["left"], view["right"] - box["right"], delta=1, msg=first)
        if fits_down:
            self.assertAlmostEqual(box["top"] - view["top"], view["bottom"] - box["bottom"], delta=1, msg=first)

    def assert_within(self, view, rect, edges, context):
        for edge in edges:
            if edge in ("left", "top"):
                self.assertGreaterEqual(rect[edge], view[edge] - 0.5, (edge, context))
            else:
                self.assertLessEqual(rect[edge], view[edge] + 0.5, (edge, context))


class ViewerHostileTests(ViewerTestCase):
    """Hostile files end in the viewer's own line while the page stays responsive."""

    def test_a_zip_bomb_is_listed_and_its_check_stops_at_the_bound(self):
        path = self.folder("bomb.zip")
        fx.write_zip_bomb(path, copies=4)
        self.assertLess(os.path.getsize(path), 5 * 1024 * 1024)
        with Window(display, args=[path]) as w:
            wait_until(w, "document.querySelectorAll('[data-zip-entry]').length === 5")
            stopped = wait_until(w, "document.querySelector('[data-zip-check]') && document.querySelector('[data-zip-check]').textContent", timeout=60)
            self.assertIn("512 MiB", stopped)
            self.assertIn("zeros-1.bin", stopped)
            assert_responsive(self, w)
            w.screenshot("viewer-zip-bomb.png")

    def test_failures_of_each_viewer(self):
        not_zip = self.folder("not-a-zip.pptx")
        with open(not_zip, "wb") as f:
            f.write(b"this is plain text, not a presentation package\n" * 4)
        huge_psd = self.folder("huge.psd")
        fx.write_psd(huge_psd, 30000, 30000, [], truncate=True)
        docx_bomb = self.folder("bomb.docx")
        fx.write_bomb_package(docx_bomb, {"[Content_Types].xml": b"<Types/>", "word/document.xml": b"<w:document/>"},
                              "word/media/zeros.bin", 1 << 30)
        xlsx_bomb = self.folder("bomb.xlsx")
        fx.write_bomb_package(xlsx_bomb, {"[Content_Types].xml": b"<Types/>", "xl/workbook.xml": b"<workbook/>"},
                              "xl/worksheets/sheet1.xml", 1 << 30)
        cases = (
            (not_zip, "大纲提取失败："),
            (huge_psd, "PSD 解析失败：PsdTooLargeError: "),
            (docx_bomb, "Word 解析失败：PackageTooLargeError: "),
            (xlsx_bomb, "Excel 解析失败：PackageTooLargeError: "),
        )
        # After each failure, a file of another format opened by the dialog is shown normally.
        after = self.folder("之后 after.txt")
        with open(after, "w", encoding="utf-8") as f:
            f.write("之后打开的文件照常显示。\n")
        for path, prefix in cases:
            dialogs = [{"dialog": "open", "answer": after}]
            with self.subTest(os.path.basename(path)), Window(display, args=[path], dialog_script=dialogs) as w:
                text = failure_text(w)
                self.assertTrue(text.startswith(prefix), text)
                assert_responsive(self, w)
                w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()
                wait_until(w, "document.querySelector('[data-tovalen-source]').textContent === arguments[0]", after)
                wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))",
                           "之后打开的文件照常显示。")
                self.assertIsNone(w.run("return document.querySelector('[data-viewer-failure]');"))
                w.screenshot(f"viewer-hostile-{os.path.basename(path)}.png")


if __name__ == "__main__":
    unittest.main(verbosity=2)
