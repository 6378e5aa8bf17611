#!/usr/bin/python3
"""What a web page shown in the preview may load, in the real window: local files of its own
folder and below and data: URLs, nothing from the network, no pseudo file, no endless stream;
and the charset its text is read in.

Run by ctest, one class per test entry:  python3 preview_window_test.py PreviewHostileTests
Each hostile page's peak memory and the time until the window answers again are written to
<artifacts>/panel-timings.json.
"""
import http.server
import os
import shutil
import struct
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_window_test import record_timing, wait_until  # noqa: E402
from window_session import Window, module_display  # noqa: E402

PREVIEW = "iframe[title='html-preview']"
OPEN_BUTTON = "//button[normalize-space(text())='打开文件…']"
AFTER_TEXT = "预览之后打开的文件照常显示。"

display = None


setUpModule, tearDownModule = module_display(__name__)


def asset_url(path):
    """The address the page gives a local file: the whole path as one component."""
    return "asset://localhost/" + urllib.parse.quote(path, safe="-_.!~*'()")


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\x20\x80\x20" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def in_preview(w, script, *args):
    """Runs `script` inside the preview's sandboxed frame (WebDriver may; the page may not)."""
    w.session.switch_to.frame(w.session.find_element("css selector", PREVIEW))
    try:
        return w.run(script, *args)
    finally:
        w.session.switch_to.default_content()


def wait_for_preview(w, path, timeout=30):
    """Until the preview shows `path` and its document has finished loading."""
    wait_until(w, "document.querySelector(arguments[0]) && document.querySelector(arguments[0]).src === arguments[1]",
               PREVIEW, asset_url(path), timeout=timeout)
    end = time.time() + timeout
    while in_preview(w, "return document.readyState;") != "complete":
        if time.time() > end:
            raise AssertionError(f"the preview of {path} never finished loading")
        time.sleep(0.05)


def image_widths(w):
    return in_preview(w, "return Object.fromEntries(Array.from(document.images, (i) => [i.id, i.naturalWidth]));")


class LoopbackServer:
    """An HTTP server on 127.0.0.1 that answers 404 and remembers every connection and request."""

    def __init__(self):
        seen = self.seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def setup(self):
                seen.append(("connection", ""))
                super().setup()

            def do_GET(self):
                seen.append(("GET", self.path))
                self.send_error(404)

            do_POST = do_HEAD = do_GET

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def beacon_page(origin, control):
    """One page that asks the network for something in every way a page without script can."""
    u = lambda kind: f"{origin}/{kind}"  # noqa: E731
    return f"""<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="{u('stylesheet')}">
<link rel="preload" href="{u('preload')}" as="image">
<link rel="prefetch" href="{u('prefetch')}">
<link rel="icon" href="{u('icon')}">
<style>
@import url("{u('import')}");
@font-face {{ font-family: beacon; src: url("{u('font')}"); }}
p {{ font-family: beacon; }}
.bg {{ background-image: url("{u('css-background')}"); width: 20px; height: 20px; }}
</style></head>
<body background="{u('body-background')}">
<p>网络请求</p>
<img id="control" src="{asset_url(control)}">
<img src="{u('img')}">
<img srcset="{u('srcset')} 1x">
<picture><source srcset="{u('picture')}"><img></picture>
<input type="image" src="{u('input-image')}">
<div class="bg"></div>
<div style="background: url('{u('inline-background')}')">x</div>
<svg width="20" height="20"><image href="{u('svg-image')}" width="20" height="20"/></svg>
<video src="{u('video')}" poster="{u('video-poster')}" preload="auto"></video>
<audio src="{u('audio')}" preload="auto"></audio>
<table background="{u('table-background')}"><tr><td background="{u('cell-background')}">t</td></tr></table>
<object data="{u('object')}"></object>
<embed src="{u('embed')}">
<iframe src="{u('iframe')}"></iframe>
</body></html>"""


def huge_uses(path):
    """A huge file as image, background, font and media."""
    url = asset_url(path)
    return (f"<img id='huge' src='{url}'><div style=\"background:url('{url}');height:9px\"></div>"
            f"<style>@font-face{{font-family:h;src:url('{url}')}}p{{font-family:h}}</style><p>h</p>"
            f"<video src='{url}' preload=auto></video><audio src='{url}' preload=auto></audio>")


class PreviewTestCase(unittest.TestCase):
    """Pages in one folder, each shown as the start-up file of a window of its own."""

    @classmethod
    def setUpClass(cls):
        cls.base = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-preview-"))
        cls.site = os.path.join(cls.base, "站点 #1")  # the previewed pages' folder
        cls.control = os.path.join(cls.site, "control.png")
        write(cls.control, png(7, 5))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def page(self, name, body):
        path = os.path.join(self.site, name)
        write(path, f"<!DOCTYPE html><meta charset='utf-8'><img id='control' src='{asset_url(self.control)}'>{body}")
        return path


class PreviewHostileTests(PreviewTestCase):
    """Hostile web pages: the preview loads nothing beyond its folder, and the window answers."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write(os.path.join(cls.site, "图", "below.png"), png(9, 5))
        write(os.path.join(cls.site, "picture-without-extension"), png(11, 5))
        write(os.path.join(cls.base, "outside.png"), png(13, 5))
        write(os.path.join(cls.base, "站点 #1 twin", "twin.png"), png(15, 5))
        cls.huge = os.path.join(cls.base, "huge.png")
        with open(cls.huge, "wb") as f:
            f.truncate(20 << 30)  # 20 GiB of holes
        cls.huge_here = os.path.join(cls.site, "huge here.png")
        with open(cls.huge_here, "wb") as f:
            f.truncate(20 << 30)
        # Links inside the folder lead where they point: what lies there is still checked.
        os.symlink("/proc/self/pagemap", os.path.join(cls.site, "pagemap.png"))
        for name in ("environ", "cmdline"):
            os.symlink(f"/proc/self/{name}", os.path.join(cls.site, f"{name}.css"))
        cls.after = os.path.join(cls.base, "之后 after.txt")
        write(cls.after, AFTER_TEXT + "\n")

    def assert_window_answers(self, w, name):
        """The window runs its frames, answers a call and opens another file; figures recorded."""
        started = time.time()
        frames = w.run_async("for (let i = 0; i < 5; i++) await new Promise((r) => requestAnimationFrame(r));")
        self.assertIn("ok", frames)
        self.assertIn("ok", w.invoke("tovalen_actions"))
        answered = time.time() - started
        w.session.find_element("xpath", OPEN_BUTTON).click()
        clicked = time.time()
        # A wide bound: a window stuck in an endless stream would open nothing at all.
        wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))",
                   AFTER_TEXT, timeout=20)
        opened = time.time() - clicked
        memory = w.peak_memory_mb()
        record_timing(f"preview {name}", {"answered_s": round(answered, 2), "next_file_shown_s": round(opened, 2),
                                          "peak_window_mib": round(memory["window"]),
                                          "peak_web_mib": round(memory["web"])})
        # The bound every file the window opens is held to, with its margin.
        self.assertLess(memory["window"] + memory["web"], 1536 * 2, memory)

    def test_hostile_pages_load_nothing_beyond_their_folder_and_the_window_answers(self):
        below = os.path.join(self.site, "图", "below.png")
        folder_url = asset_url(self.site + "/")
        # The window's command line names the page, so /proc/self/cmdline read as a style sheet
        # would widen the control image.
        drawn_by_cmdline = "proc files{}#control{width:77px}{}.html"
        rows = (
            # name, file, body, images that must load, images that must not
            ("pagemap", "pagemap.html",
             f"<img id='pagemap' src='{asset_url('/proc/self/pagemap')}'>"
             f"<div style=\"background:url('{asset_url('/proc/self/pagemap')}');height:9px\"></div>"
             f"<video src='{asset_url('/proc/self/pagemap')}' preload=auto></video>"
             f"<img id='linked' src='{folder_url}pagemap.png'>", (), ("pagemap", "linked")),
            ("proc files", drawn_by_cmdline,
             f"<img id='environ' src='{asset_url('/proc/self/environ')}'>"
             f"<link rel=stylesheet href='{folder_url}environ.css'><link rel=stylesheet href='{folder_url}cmdline.css'>",
             (), ("environ",)),
            ("huge file elsewhere", "huge elsewhere.html", huge_uses(self.huge), (), ("huge",)),
            ("huge file here", "huge here.html", huge_uses(self.huge_here), (), ("huge",)),
            ("nul in the path", "nul.html", f"<img id='nul' src='{folder_url}picture-without-extension%00.png'>",
             (), ("nul",)),
            ("beyond the folder", "beyond.html",
             f"<img id='below' src='{asset_url(below)}'>"
             f"<img id='outside' src='{asset_url(os.path.join(self.base, 'outside.png'))}'>"
             f"<img id='up' src='{folder_url}..%2Foutside.png'>"
             f"<img id='twin' src='{asset_url(os.path.join(self.base, '站点 #1 twin', 'twin.png'))}'>"
             "<img id='relative' src='relative.png'>",
             ("below",), ("outside", "up", "twin", "relative")),
        )
        for name, file_name, body, loaded, refused in rows:
            with self.subTest(name):
                path = self.page(file_name, body)
                # The window's working folder holds an image by the name the page gives relatively.
                home = tempfile.mkdtemp(prefix="tovalen-preview-home-")
                write(os.path.join(home, "relative.png"), png(17, 5))
                try:
                    with Window(display, args=[path], home=home,
                                dialog_script=[{"dialog": "open", "answer": self.after}]) as w:
                        self.assertEqual(os.readlink(f"/proc/{w.processes()['window']}/cwd"), home)
                        wait_for_preview(w, path)
                        time.sleep(1)  # what the page asked for has been answered or refused
                        widths = image_widths(w)
                        self.assertEqual(widths["control"], 7, widths)
                        self.assertEqual(in_preview(w, "return document.getElementById('control').width;"), 7)
                        for image in loaded:
                            self.assertGreater(widths[image], 0, (image, widths))
                        for image in refused:
                            self.assertEqual(widths[image], 0, (image, widths))
                        w.screenshot(f"preview-hostile-{name.replace(' ', '-')}.png")
                        self.assert_window_answers(w, name)
                finally:
                    shutil.rmtree(home, ignore_errors=True)


class PreviewPolicyTests(PreviewTestCase):
    """What a previewed page asks the network for, and the charset its text is read in."""

    def test_a_page_asks_the_network_for_nothing(self):
        server = LoopbackServer()
        try:
            path = os.path.join(self.site, "beacons.html")
            write(path, beacon_page(server.origin, self.control))
            with Window(display, args=[path]) as w:
                wait_for_preview(w, path)
                self.assertEqual(image_widths(w)["control"], 7)
                time.sleep(3)  # nothing comes late either
                w.screenshot("preview-beacons.png")
        finally:
            server.stop()
        self.assertEqual(server.seen, [])

    def test_text_is_read_in_its_own_charset_or_else_as_utf8(self):
        title = "静态标题"
        cases = (
            # file, bytes, the text shown, the charset the frame reports
            ("undeclared utf-8.html", f"<!DOCTYPE html><title>{title}</title><p id=t>{title}</p>".encode(),
             title, "UTF-8"),
            ("declared gbk.html", b"<meta charset='gbk'><p id=t>" + title.encode("gbk"), title, "GBK"),
            # Bytes that are UTF-8 as well: the page's own charset still decides.
            ("declared windows-1252.html", "<meta charset='windows-1252'><p id=t>é".encode(), "Ã©", "windows-1252"),
        )
        paths = []
        for name, data, _, _ in cases:
            paths.append(os.path.join(self.site, name))
            write(paths[-1], data)
        dialogs = [{"dialog": "open", "answer": path} for path in paths[1:]]
        with Window(display, args=[paths[0]], dialog_script=dialogs) as w:
            for index, (path, (name, _, text, charset)) in enumerate(zip(paths, cases)):
                with self.subTest(name):
                    if index > 0:
                        w.session.find_element("xpath", OPEN_BUTTON).click()
                    wait_for_preview(w, path)
                    shown = in_preview(w, "return [document.getElementById('t').textContent, document.characterSet];")
                    self.assertEqual(shown, [text, charset])
                    if index == 0:
                        self.assertEqual(in_preview(w, "return document.title;"), title)
                        w.screenshot("preview-utf8-page.png")


if __name__ == "__main__":
    unittest.main(verbosity=2)
