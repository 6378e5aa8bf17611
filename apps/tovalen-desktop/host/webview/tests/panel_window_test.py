#!/usr/bin/python3
"""The document panel in the real window: what only a layout engine shows (drawing with the
pointer, the overlay over a scaled image, the text viewer's cut), the first view's timing, and
annotations kept across restarts of the program.

Run by ctest, one class per test entry:  python3 panel_window_test.py PanelImageTests
Timings are printed and written to <artifacts>/panel-timings.json; they are figures for
the reader, not checks (the suite shares its machine; bench/run measures them).
"""
import fcntl
import hashlib
import json
import os
import shutil
import statistics
import struct
import sys
import tempfile
import time
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_session import ARTIFACTS, Pauses, Window, module_display, waited  # noqa: E402

BYTES_ARRIVED = "Tovalen file bytes arrived"
FIRST_VIEW = "Tovalen viewer first shown"
SNAPSHOT_MERGED = "Tovalen snapshot merged"
TOO_LARGE_NOTE = "…（文件过大，仅显示前 256KB）"
BINARY_PLACEHOLDER = "[无法预览: 二进制文件]"
MAX_BYTES = 256 * 1024

display = None


setUpModule, tearDownModule = module_display(__name__)


def store_key(path, sha256=None):
    """The page's key of a document's annotations: h = 31h + c over UTF-16 code units, base 36."""
    identity = f"{path}\0{sha256}" if sha256 else path
    units = identity.encode("utf-16-le")
    h = 0
    for i in range(0, len(units), 2):
        h = (31 * h + int.from_bytes(units[i:i + 2], "little")) % 2**32
    digits = ""
    while True:
        h, d = divmod(h, 36)
        digits = "0123456789abcdefghijklmnopqrstuvwxyz"[d] + digits
        if h == 0:
            return "tovalen:annot:" + digits


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def record_figure(file_name, name, value):
    """Adds one figure under `name` to the JSON file `file_name` among the test artefacts."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, file_name)
    # Groups run side by side and may add to one file: one writer at a time, each file whole.
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(path, encoding="utf-8") as f:
                figures = json.load(f)
        except (OSError, ValueError):
            figures = {}
        figures[name] = value
        with open(path + ".new", "w", encoding="utf-8") as f:
            json.dump(figures, f, ensure_ascii=False, indent=2)
        os.replace(path + ".new", path)
    print(f"\n{name}: {value}", file=sys.stderr)


def record_timing(name, value):
    record_figure("panel-timings.json", name, value)


def wait_until(w, condition, *args, timeout=30):
    """Polls a JavaScript expression (over `arguments`) until it is truthy; its value. The
    page's policy admits no eval, so the polling is done from here."""
    end = time.time() + waited(timeout)
    pause = Pauses()
    while True:
        value = w.run(f"return ({condition});", *args)
        if value:
            return value
        if time.time() > end:
            raise AssertionError(f"timed out: {condition}")
        pause()


# Page script (to prefix a run_async body): revealUnit(id, index, count) scrolls the unit strip
# until the button of the unit at `index` of `count` is in the page, for the strip holds only the
# buttons near its view; `count` of uniform labels puts the jump close to it.
REVEAL_UNIT = (
    "const revealUnit = async (id, index, count) => {"
    "  const strip = document.querySelector('[data-unit-strip]'), selector = `[data-unit-id=\"${id}\"]`;"
    "  strip.scrollLeft = strip.scrollWidth * index / count;"
    "  for (let f = 0; f < 100 && !strip.querySelector(selector); f++) await new Promise((r) => requestAnimationFrame(r));"
    "  return strip.querySelector(selector); };")


def show_markup(w):
    """Marks are drawn in the agent workbench; the window opens on the read-only review."""
    wait_until(w, "document.querySelector('[data-workspace=\"agent\"]')")
    w.run("document.querySelector('[data-workspace=\"agent\"]').click();")


def first_view_ms(w):
    """From the file's bytes arriving in the page to the first frame after its viewer reported."""
    w.wait_for_mark(FIRST_VIEW)
    return w.run("const t = (n) => performance.getEntriesByName(n)[0].startTime;"
                 "return t(arguments[1]) - t(arguments[0]);", BYTES_ARRIVED, FIRST_VIEW)


def rect_of(w, selector):
    return w.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                 "return {left: r.left, top: r.top, width: r.width, height: r.height};", selector)


def choose_tool(w, label):
    w.session.find_element("xpath", f"//div[@data-tovalen-overlay]//button[text()='{label}']").click()


def drag(w, points):
    """Press at the first point, move through the others, release at the last (viewport pixels)."""
    builder = ActionBuilder(w.session)
    x, y = points[0]
    builder.pointer_action.move_to_location(int(x), int(y))
    builder.pointer_action.pointer_down()
    for x, y in points[1:]:
        builder.pointer_action.move_to_location(int(x), int(y))
    builder.pointer_action.pointer_up()
    builder.perform()


def type_note(w, *lines):
    """Types the lines into the note field (Enter between them) and commits with Ctrl+Enter."""
    wait_until(w, "document.activeElement && document.activeElement.tagName === 'TEXTAREA'")
    chain = ActionChains(w.session)
    for i, line in enumerate(lines):
        if i:
            chain.send_keys(Keys.ENTER)
        chain.send_keys(line)
    chain.key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()


def draw_box_on_text(w, note):
    """Once a text's snapshot has come (its blocks, the overlay), draws a box over its start and
    commits `note`; the overlay's rectangle."""
    wait_until(w, "document.querySelector('[data-unit-id=\"document:2\"]')")
    wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
    choose_tool(w, "框")
    area = rect_of(w, "[data-tovalen-overlay]")
    drag(w, [(area["left"] + 40, area["top"] + 20), (area["left"] + 240, area["top"] + 80)])
    type_note(w, note)
    return area


def stored_list(w, key):
    answer = w.invoke("kv_get", {"key": key})["ok"]
    return [] if answer is None else json.loads(answer)


# A 4000 × 3000 RGB PNG with a gradient, written without any imaging library.
def write_large_png(path, width=4000, height=3000):
    row_bytes = bytes((x * 255 // width) for x in range(width) for _ in range(3))
    raw = b"".join(b"\x00" + row_bytes for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


# The picture the viewer shows: a large still picture is drawn on a canvas from a bitmap decoded
# at the size shown, any other by an image element.
PICTURE = "canvas[data-picture], img"


def assert_picture_fitted(test, w, natural, held_as_shown=False):
    """The picture is shown whole, scaled to fit its area with its proportions kept, the overlay
    box exactly over it; the unit reports the picture's `natural` size. A picture drawn on a
    canvas holds no more pixels than it shows; with `held_as_shown`, the picture must be held so
    (decoded at the size shown, not at its natural size)."""
    image, overlay = rect_of(w, PICTURE), rect_of(w, "[data-tovalen-overlay]")
    for side in ("left", "top", "width", "height"):
        test.assertAlmostEqual(overlay[side], image[side], delta=0.5, msg=(side, image, overlay))
    test.assertAlmostEqual(image["width"] / image["height"], natural[0] / natural[1], delta=0.01)
    shown = w.run("""const p = document.querySelector(arguments[0]), r = p.parentElement.getBoundingClientRect();
        return {natural: p.tagName === 'IMG' ? [p.naturalWidth, p.naturalHeight] : [Number(p.dataset.naturalWidth), Number(p.dataset.naturalHeight)],
                held: p.tagName === 'IMG' ? null : [p.width, p.height], ratio: devicePixelRatio,
                area: [r.width - 32, r.height - 32]};""", PICTURE)  # the area's inner box (16 px spacing)
    test.assertEqual(shown["natural"], list(natural))
    area = shown["area"]
    # Scaled to fit: it fills the area's height or its width, and passes neither.
    test.assertLessEqual(image["width"], area[0] + 0.5)
    test.assertLessEqual(image["height"], area[1] + 0.5)
    test.assertTrue(abs(image["height"] - area[1]) <= 1 or abs(image["width"] - area[0]) <= 1, (image, area))
    if held_as_shown:
        test.assertIsNotNone(shown["held"], "the picture is held decoded at its natural size")
    if shown["held"] is not None:
        test.assertAlmostEqual(shown["held"][0], image["width"] * shown["ratio"], delta=1.5, msg=shown)
        test.assertAlmostEqual(shown["held"][1], image["height"] * shown["ratio"], delta=1.5, msg=shown)


class PanelImageTests(unittest.TestCase):
    """A 4000 × 3000 image: the overlay over the scaled image, and drawing on it with the pointer."""

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen 图 "))
        cls.image = os.path.join(cls.folder, "大图 1.png")
        write_large_png(cls.image)
        cls.window = Window(display, args=[cls.image])
        show_markup(cls.window)
        cls.key = store_key(cls.image)  # no snapshot for images: the path alone

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def image_box(self):
        wait_until(self.window, "document.querySelector('[data-tovalen-overlay]')")
        return rect_of(self.window, PICTURE)

    def test_1_first_view_and_the_overlay_lies_exactly_over_the_image(self):
        w = self.window
        ms = first_view_ms(w)
        record_timing("first view of a 4000x3000 PNG (ms after the bytes arrived)", round(ms, 1))
        assert_picture_fitted(self, w, (4000, 3000))

    def test_2_a_rectangle_dragged_up_and_left_is_stored_with_its_top_left_corner(self):
        w = self.window
        box = self.image_box()
        choose_tool(w, "框")
        at = lambda fx, fy: (box["left"] + fx * box["width"], box["top"] + fy * box["height"])  # noqa: E731
        drag(w, [at(0.7, 0.6), at(0.5, 0.45), at(0.2, 0.3)])
        type_note(w, "left", "right")
        wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
        [mark] = stored_list(w, self.key)
        self.assertEqual((mark["kind"], mark["unitId"], mark["note"]), ("rect", "document:1", "left\nright"))
        self.assertEqual(list(mark), ["id", "unitId", "kind", "bbox", "note", "createdAt"])
        tolerance = 1.5 / box["width"]
        for field, expected in (("x", 0.2), ("y", 0.3), ("width", 0.5), ("height", 0.3)):
            self.assertAlmostEqual(mark["bbox"][field], expected, delta=tolerance, msg=field)
        w.screenshot("panel-image.png")

    def test_3_a_drag_below_the_minimum_makes_nothing(self):
        w = self.window
        box = self.image_box()
        choose_tool(w, "框")
        x, y = box["left"] + box["width"] / 2, box["top"] + box["height"] / 2
        drag(w, [(x, y), (x + 2, y + 2)])  # 2 px of about 890: below half a percent
        time.sleep(0.3)
        self.assertIsNone(w.run("return document.querySelector('[data-tovalen-overlay] textarea');"))
        self.assertEqual(len(stored_list(w, self.key)), 1)

    def test_4_a_drag_beyond_the_edges_stores_0_and_1(self):
        w = self.window
        box = self.image_box()
        choose_tool(w, "框")
        start = (box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)
        drag(w, [start, (box["left"] + box["width"] + 80, 10)])  # right of the image, up in the header
        type_note(w, "edge")
        wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 2")
        mark = stored_list(w, self.key)[-1]
        bbox = mark["bbox"]
        self.assertEqual((bbox["y"], bbox["x"] + bbox["width"]), (0, 1), bbox)
        self.assertAlmostEqual(bbox["x"], 0.5, delta=1.5 / box["width"])
        self.assertAlmostEqual(bbox["height"], 0.5, delta=1.5 / box["height"])


    def test_5_the_note_tool_puts_the_keyboard_into_its_field_at_once(self):
        w = self.window
        box = self.image_box()
        choose_tool(w, "批注")
        at = (box["left"] + 0.4 * box["width"], box["top"] + 0.7 * box["height"])
        field = "document.querySelector('[data-tovalen-overlay] textarea')"
        before = len(stored_list(w, self.key))
        # Nothing but the press and the keys: no click into the field.
        drag(w, [at])
        wait_until(w, field)
        ActionChains(w.session).send_keys("不要").perform()
        self.assertEqual(w.run(f"return {field}.value;"), "不要")
        ActionChains(w.session).send_keys(Keys.ESCAPE).perform()
        wait_until(w, f"!{field}")
        self.assertEqual(len(stored_list(w, self.key)), before)

        drag(w, [at])
        wait_until(w, field)
        ActionChains(w.session).send_keys("第一行").send_keys(Keys.ENTER).send_keys("second").perform()
        self.assertEqual(w.run(f"return {field}.value;"), "第一行\nsecond")
        w.screenshot("panel-note-popup.png")
        ActionChains(w.session).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        wait_until(w, f"!{field}")
        mark = stored_list(w, self.key)[-1]
        self.assertEqual((mark["kind"], mark["note"]), ("note", "第一行\nsecond"))
        self.assertAlmostEqual(mark["bbox"]["x"], 0.4, delta=1.5 / box["width"])
        self.assertAlmostEqual(mark["bbox"]["y"], 0.7, delta=1.5 / box["height"])
        self.assertEqual((mark["bbox"]["width"], mark["bbox"]["height"]), (0, 0))


def write_text_blocks(path, blocks=500, lines_per_block=400):
    """blocks × lines_per_block lines: numbered lines, each block ended by an empty line."""
    with open(path, "w", encoding="utf-8") as f:
        for b in range(blocks):
            for i in range(lines_per_block - 1):
                f.write(f"{b:03d}.{i:03d}\n")
            f.write("\n")


# A phone photo of 50 megapixels: some 200 MB once decoded, seconds of decoding.
PHOTO_SIZE = (8160, 6120)
# The window's processes together, with the photo shown (the sanitizer build's own overhead and
# a decoded copy of the photo included); without a bound the page held it decoded at full size
# besides.
PHOTO_MEMORY_MB = 1536


class PanelPhotoTests(unittest.TestCase):
    """A 50-megapixel phone photo: decoded off the page's thread at the size it is shown, so the
    page that opened it keeps answering (the watchdog never ends it) and holds no more of the
    photo than it shows; shown whole with the overlay over it, and decoded again at a new size
    when its area changes."""

    @classmethod
    def setUpClass(cls):
        import word_fixtures as wx
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen 照片 "))
        cls.photo = os.path.join(cls.folder, "IMG_0001.jpg")
        with open(cls.photo, "wb") as f:
            f.write(wx.photo_jpeg(*PHOTO_SIZE, 7, quality=70))
        cls.window = Window(display, args=[cls.photo])
        cls.web = cls.window.processes()["web"]
        show_markup(cls.window)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_1_shown_whole_at_the_size_of_its_area_by_the_page_that_opened_it(self):
        w = self.window
        wait_until(w, "document.querySelector('[data-tovalen-overlay]') || document.body.innerText.includes('页面无响应')", timeout=120)
        self.assertNotIn("页面无响应", w.run("return document.body.innerText;"))
        self.assertEqual(w.processes()["web"], self.web)  # the watchdog never ended the page
        assert_picture_fitted(self, w, PHOTO_SIZE, held_as_shown=True)
        peak = w.peak_memory_mb()
        record_figure("photo-memory.json", "50 MP photo: window and web processes' peak (MB)", peak["window"] + peak["web"])
        self.assertLess(peak["window"] + peak["web"], PHOTO_MEMORY_MB, peak)
        w.screenshot("panel-photo.png")

    def test_2_a_smaller_area_has_the_photo_decoded_again_at_its_size(self):
        w = self.window
        before = rect_of(w, PICTURE)
        w.run("document.querySelector(arguments[0]).parentElement.style.maxWidth = '420px';", PICTURE)
        wait_until(w, "document.querySelector(arguments[0]).width < arguments[1] * devicePixelRatio - 2", PICTURE, before["width"])
        wait_until(w, "Math.abs(document.querySelector(arguments[0]).getBoundingClientRect().width"
                      " - document.querySelector('[data-tovalen-overlay]').getBoundingClientRect().width) < 0.5", PICTURE)
        assert_picture_fitted(self, w, PHOTO_SIZE, held_as_shown=True)
        self.assertEqual(w.processes()["web"], self.web)


class PanelTextTests(unittest.TestCase):
    """A 200,000-line text file of 500 blocks: the first view, and switching among the 500 units."""

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-text-"))
        cls.text = os.path.join(cls.folder, "lines.txt")
        write_text_blocks(cls.text)
        cls.window = Window(display, args=[cls.text])

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_first_view_and_switching_units(self):
        w = self.window
        ms = first_view_ms(w)
        record_timing("first view of a 200,000-line text file (ms after the bytes arrived)", round(ms, 1))
        # The strip holds only the buttons near its view: the last unit's comes when it is scrolled to.
        wait_until(w, "document.querySelector('[data-unit-id=\"document:2\"]')")
        w.run("const strip = document.querySelector('[data-unit-strip]'); strip.scrollLeft = strip.scrollWidth;")
        wait_until(w, "document.querySelector('[data-unit-id=\"document:500\"]')")
        # Each switch: the unit's button is brought into view first, then the click is timed.
        switches = switch_times(w, 500)
        shown = w.run("return [document.querySelector('.bg-blue-600[data-unit-id]').dataset.unitId,"
                      " document.querySelector('pre').textContent.slice(0, 7)];")
        last = (59 * 37 + 1) % 500
        self.assertEqual(shown, [f"document:{last + 1}", f"{last:03d}.000"])
        record_timing("unit switch among 500 units (ms: median, max of 60)",
                      [round(statistics.median(switches), 2), round(max(switches), 2)])
        w.screenshot("panel-text.png")


def switch_times(w, count, switches=60):
    """Milliseconds of each of `switches` clicks on the buttons of units document:1 to
    document:`count`, each button brought into view before its click is timed: from the click
    to the layout of the page once the button shows as active (React commits a click's change in
    a microtask after the click, so a layout right after the click would time nothing)."""
    answer = w.run_async(
        REVEAL_UNIT + "const times = [];"
        "for (let i = 0; i < args[1]; i++) {"
        "  const index = (i * 37 + 1) % args[0], b = await revealUnit(`document:${index + 1}`, index, args[0]);"
        "  const t0 = performance.now(); b.click();"
        "  for (let m = 0; m < 10000 && !b.matches('.bg-blue-600'); m++) await Promise.resolve();"
        "  document.body.getBoundingClientRect();"
        "  times.push(performance.now() - t0);"
        "  await new Promise((r) => requestAnimationFrame(r)); }"  # the switch settles before the next jump
        "return times;", count, switches)
    if "ok" not in answer:
        raise AssertionError(answer)
    return answer["ok"]


class PanelTextPreviewTests(unittest.TestCase):
    """Files the core does not inspect, shown by the text viewer from their own bytes."""

    def test_a_long_file_is_cut_at_256_kib_and_a_file_with_a_zero_byte_is_binary(self):
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-preview-"))
        try:
            long_text = os.path.join(folder, "long.foo")
            head = ("文" * ((MAX_BYTES - 1) // 3)).encode()  # a three-byte character cut by the limit
            data = head + "字".encode() + b"x" * 40000 + b"\x00tail"  # a 0 byte after the limit counts not
            with open(long_text, "wb") as f:
                f.write(data)
            binary = os.path.join(folder, "legacy.doc")
            with open(binary, "wb") as f:
                f.write(b"\xd0\xcf\x11\xe0" + b"\x00" * 512)

            with Window(display, args=[long_text]) as w:
                shown = wait_until(w, "document.querySelector('pre') && document.querySelector('pre').textContent")
                expected = data[:MAX_BYTES].decode("utf-8", errors="replace") + "\n\n" + TOO_LARGE_NOTE
                self.assertEqual(len(shown), len(expected))
                self.assertTrue(shown.endswith("文\ufffd\n\n" + TOO_LARGE_NOTE), shown[-40:])
                self.assertEqual(shown, expected)
            with Window(display, args=[binary]) as w:
                shown = wait_until(w, "document.querySelector('pre') && document.querySelector('pre').textContent")
                self.assertEqual(shown, BINARY_PLACEHOLDER)
                w.screenshot("panel-binary.png")
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_only_the_text_near_the_view_is_laid_out(self):
        # 256 KiB of long lines laid out as one block held the page's thread for about 0.3 s.
        # Shown in pieces, a piece far below the view keeps the height it was given until it is
        # scrolled to; the text is whole and in order all the same.
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-preview-"))
        try:
            path = os.path.join(folder, "long-lines.foo")
            line = " ".join(f"第{i}句 sentence {i}" for i in range(400))
            with open(path, "w", encoding="utf-8") as f:
                for n in range(60):
                    f.write(f"{n:02d} {line}\n")
            with Window(display, args=[path]) as w:
                wait_until(w, "document.querySelector('pre') && document.querySelector('pre').textContent.endsWith(arguments[0])", TOO_LARGE_NOTE)
                heights = ("return Array.from(document.querySelectorAll('pre > *'), (p) =>"
                           " [Math.round(p.getBoundingClientRect().height), parseFloat(getComputedStyle(p).containIntrinsicHeight.split(' ').pop())]);")
                pieces = w.run(heights)
                self.assertGreater(len(pieces), 10)
                first, last = pieces[0], pieces[-1]
                self.assertNotEqual(first[0], first[1], "the first piece is laid out")
                self.assertEqual(last[0], last[1], "the last piece waits for its turn")
                w.screenshot("panel-long-lines-top.png")

                # Scrolled to the end (again as the pieces on the way take their real heights),
                # the last piece is laid out and ends in view.
                wait_until(w, "(() => { let e = document.querySelector('pre'); while (e.scrollHeight <= e.clientHeight) e = e.parentElement;"
                              " e.scrollTop = e.scrollHeight;"
                              " const p = document.querySelector('pre > :last-child'), r = p.getBoundingClientRect();"
                              " return r.height !== parseFloat(getComputedStyle(p).containIntrinsicHeight.split(' ').pop())"
                              " && r.bottom <= e.getBoundingClientRect().bottom + 1 && r.bottom > e.getBoundingClientRect().top; })()")
                w.screenshot("panel-long-lines-end.png")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class PanelEndToEndTests(unittest.TestCase):
    """A mark drawn on block 2 of a Markdown file comes back after a restart, bound to the content."""

    def test_a_mark_survives_a_restart_and_stays_with_its_content(self):
        home = tempfile.mkdtemp(prefix="tovalen-e2e-")
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen 笔记 "))
        notes = os.path.join(folder, "笔记.md")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("# 标题\n\n第一段，说的是开头。\n\n第二段，这里要改。\n\n第三段。\n")
        store = os.path.join(home, "config", "app.tovalen.desktop", "annotations.json")
        try:
            first_key = store_key(notes, sha256_of(notes))
            with Window(display, args=[notes], home=home) as w:
                self.open_block_2(w)
                choose_tool(w, "框")
                area = rect_of(w, "[data-tovalen-overlay]")
                drag(w, [(area["left"] + 40, area["top"] + 20), (area["left"] + 240, area["top"] + 80)])
                type_note(w, "block two")
                wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
                [mark] = stored_list(w, first_key)
                self.assertEqual((mark["unitId"], mark["kind"], mark["note"]), ("document:2", "rect", "block two"))

            with Window(display, args=[notes], home=home) as w:
                self.open_block_2(w)
                wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
                w.screenshot("panel-e2e.png")

            with open(notes, "r+b") as f:  # one byte changed, the length kept
                f.seek(2)
                f.write(b"X")
            with Window(display, args=[notes], home=home) as w:
                self.open_block_2(w)
                time.sleep(1.0)  # the read of the new key has long come back by now
                self.assertEqual(w.run("return document.querySelectorAll('rect[data-annotation-id]').length;"), 0)
                self.assertEqual(stored_list(w, store_key(notes, sha256_of(notes))), [])
            with open(store, encoding="utf-8") as f:
                kept = json.load(f)
            self.assertEqual([a["note"] for a in json.loads(kept[first_key])], ["block two"])
            self.assertEqual(list(kept), [first_key])
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)

    @staticmethod
    def open_block_2(w):
        """Waits for the snapshot's blocks in the strip and shows the second one."""
        show_markup(w)
        wait_until(w, "document.querySelector('[data-unit-id=\"document:2\"]')")
        w.run("document.querySelector('[data-unit-id=\"document:2\"]').click();")
        wait_until(w, "document.querySelector('pre').textContent.startsWith('第一段')")
        wait_until(w, "document.querySelector('[data-tovalen-overlay=\"document:2\"]')")


if __name__ == "__main__":
    unittest.main(verbosity=2)
