#!/usr/bin/python3
"""Buttons beside scroll bars, clicked with real pointer input (WebDriver pointer actions, which
go through the window's own event handling and the layout engine's scroll-bar hit test, unlike
a click from script): a unit button of a strip that scrolls, clicked in its lower part, and the
mark-up toolbar's last tool over a PDF page scrolled fully right. A click must do what the
button says and scroll nothing.

Run by ctest, one class per test entry:  python3 scroll_bar_window_test.py ScrollBarTests
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.actions.action_builder import ActionBuilder

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_fixtures as fx  # noqa: E402
from panel_window_test import rect_of, show_markup, wait_until  # noqa: E402
from window_session import Window, module_display  # noqa: E402

display = None


setUpModule, tearDownModule = module_display(__name__)


def pointer_click(w, x, y):
    """A press and release at (x, y) in the viewport, after moving the pointer there."""
    builder = ActionBuilder(w.session)
    builder.pointer_action.move_to_location(int(x), int(y))
    builder.pointer_action.pointer_down()
    builder.pointer_action.pointer_up()
    builder.perform()


def settle(w):
    w.run_async("for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));")


class ScrollBarTests(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-scroll-bars-"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_unit_buttons_switch_when_clicked_in_their_lower_part(self):
        path = os.path.join(self.folder, "四十页.pdf")
        fx.write_pdf(path, [(300, 400, 0, fx.pdf_marker_x(n)) for n in range(1, 41)])
        with Window(display, args=[path]) as w:
            show_markup(w)
            wait_until(w, "document.querySelector('[data-tovalen-overlay=\"page:1\"]')")
            strip = "[data-unit-strip]"
            self.assertGreater(w.run(f"const s = document.querySelector('{strip}'); return s.scrollWidth - s.clientWidth;"), 0)
            # (unit, where the strip is scrolled to first, how far down the button the click lands)
            cases = (("page:2", 0, 0.6), ("page:3", 0, 0.8), ("page:4", 0, None),
                     ("page:21", 0.5, 0.7), ("page:39", 1, None))
            for unit, scrolled, down in cases:
                with self.subTest(unit=unit, down=down):
                    w.run(f"const s = document.querySelector('{strip}'); s.scrollLeft = (s.scrollWidth - s.clientWidth) * arguments[0];",
                          scrolled)
                    button = f"[data-unit-id=\"{unit}\"]"
                    wait_until(w, "document.querySelector(arguments[0])", button)
                    w.run("document.querySelector(arguments[0]).scrollIntoView({inline: 'nearest', block: 'nearest'});", button)
                    settle(w)
                    before = w.run(f"return document.querySelector('{strip}').scrollLeft;")
                    box = rect_of(w, button)
                    # None: the button's last row of pixels but one.
                    y = box["top"] + box["height"] * down if down is not None else box["top"] + box["height"] - 1.5
                    pointer_click(w, box["left"] + box["width"] / 2, y)
                    wait_until(w, "document.querySelector('canvas').dataset.pdfPage === arguments[0]", unit, timeout=5)
                    self.assertEqual(w.run(f"return document.querySelector('{strip}').scrollLeft;"), before)
            w.screenshot("scroll-bar-strip.png")

    def test_the_last_tool_at_the_edge_of_a_scrolling_view(self):
        def wide_pdf(path):
            fx.write_pdf(path, [(1200, 1200, 0, fx.pdf_marker_x(1))])

        def long_text(path):
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(f"第 {i} 行\n" for i in range(400)))
        # (file, its writer, the overlay's unit): the PDF's overlay lies over the page, which is
        # wider and higher than the view; the text's fills the scrolling area, which scrolls down.
        cases = (("宽页.pdf", wide_pdf, "page:1"), ("长文本.txt", long_text, "document:1"))
        area = "document.querySelector('[data-tovalen-overlay]').closest('.overflow-auto')"
        for name, write, unit in cases:
            path = os.path.join(self.folder, name)
            write(path)
            with self.subTest(name), Window(display, args=[path]) as w:
                show_markup(w)
                wait_until(w, "document.querySelector(`[data-tovalen-overlay=\"${arguments[0]}\"]`)", unit)
                self.assertTrue(w.run(f"const a = {area}; return a.scrollHeight > a.clientHeight;"))
                w.run(f"const a = {area}; a.scrollLeft = a.scrollWidth;")
                settle(w)
                scrolled = w.run(f"const a = {area}; return [a.scrollLeft, a.scrollTop];")
                button = w.session.find_element("xpath", "//div[@data-tovalen-overlay]//button[text()='批注']")
                box = w.run("const r = arguments[0].getBoundingClientRect(); return {left: r.left, top: r.top, width: r.width, height: r.height};",
                            button)
                # Its lower right corner, the nearest it comes to the area's right edge.
                pointer_click(w, box["left"] + box["width"] - 2.5, box["top"] + box["height"] - 2.5)
                time.sleep(0.3)
                self.assertIn("bg-blue-600", button.get_attribute("class"))
                self.assertEqual(w.run(f"const a = {area}; return [a.scrollLeft, a.scrollTop];"), scrolled)
                w.screenshot(f"scroll-bar-tools-{name}.png")


if __name__ == "__main__":
    unittest.main(verbosity=2)
