#!/usr/bin/python3
"""What a web page shown in the preview may load, in the real window: the files of its own
folder and below by their relative names (pictures, style sheets, fonts, pages a link leads to)
and data: URLs (its data: pictures under addresses of their own, counted as its other pictures), nothing from the network, no pseudo file, no endless stream, nothing beyond its
folder however the address is written; the pictures of one preview within their decoded area;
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
from png_pixels import region  # noqa: E402
from preview_hostile import in_preview  # noqa: E402
from stalling_share import StallingShare  # noqa: E402
from window_session import Pauses, Window, module_display, waited  # noqa: E402

PREVIEW = "iframe[title='html-preview']"
OPEN_BUTTON = "//button[normalize-space(text())='打开文件…']"
AFTER_TEXT = "预览之后打开的文件照常显示。"
# A phone photo of 50 MP: 200 MB of pixels decoded whole.
PAGE_PHOTO_SIZE = (8160, 6120)
# The web process's peak with three such photos of a page shown: the page and the preview with
# copies no wider than the screen (some 11 MB each decoded), measured 231 MiB, and a margin.
# Decoded whole, the photos took it to 835 MiB.
PAGE_PHOTOS_WEB_MB = 450

display = None


setUpModule, tearDownModule = module_display(__name__)


def asset_url(path):
    """A file's address in the one-component form: the whole path as one component."""
    return "asset://localhost/" + urllib.parse.quote(path, safe="-_.!~*'()")


def segments_of(path):
    """An absolute path as the preview's address carries it: each segment encoded on its own."""
    return "/".join(urllib.parse.quote(segment, safe="-_.!~*'()") for segment in path.split("/")[1:])


def preview_url(w):
    """The address the panel gave the preview's frame: asset://localhost/p<16 hex>/<segments>."""
    return w.run("const f = document.querySelector(arguments[0]); return f ? f.src : null;", PREVIEW)


def png(width, height, colour=b"\x20\x80\x20"):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + colour * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def wait_for_preview(w, path, timeout=30):
    """Until the preview shows `path` (under a preview of its own) and its document has
    finished loading."""
    wait_until(w, "document.querySelector(arguments[0]) && /^asset:\\/\\/localhost\\/p[0-9a-f]{16}\\//.test("
               "document.querySelector(arguments[0]).src) && document.querySelector(arguments[0]).src.endsWith(arguments[1])",
               PREVIEW, "/" + segments_of(path), timeout=timeout)
    wait_for_frame_document(w, timeout)


def wait_for_frame_document(w, timeout=30):
    end = time.time() + waited(timeout)
    pause = Pauses()
    while in_preview(w, "return document.readyState;") != "complete":
        if time.time() > end:
            raise AssertionError("the preview never finished loading")
        pause()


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
<img id="control" src="{control}">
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


def huge_uses(url):
    """A huge file as image, background, font and media."""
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
        write(path, f"<!DOCTYPE html><meta charset='utf-8'><img id='control' src='control.png'>{body}")
        return path


class PreviewHostileTests(PreviewTestCase):
    """Hostile web pages: the preview loads nothing beyond its folder, and the window answers."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        write(os.path.join(cls.site, "图", "below.png"), png(9, 5))
        write(os.path.join(cls.site, "picture-without-extension"), png(11, 5))
        write(os.path.join(cls.site, "here.png"), png(19, 5))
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
        # The window's command line names the page, so /proc/self/cmdline read as a style sheet
        # would widen the control image.
        drawn_by_cmdline = "proc files{}#control{width:77px}{}.html"
        rows = (
            # name, file, body, images that must load, images that must not
            ("pagemap", "pagemap.html",
             f"<img id='pagemap' src='{asset_url('/proc/self/pagemap')}'>"
             f"<div style=\"background:url('{asset_url('/proc/self/pagemap')}');height:9px\"></div>"
             f"<video src='{asset_url('/proc/self/pagemap')}' preload=auto></video>"
             "<img id='linked' src='pagemap.png'>", (), ("pagemap", "linked")),
            ("proc files", drawn_by_cmdline,
             f"<img id='environ' src='{asset_url('/proc/self/environ')}'>"
             "<link rel=stylesheet href='environ.css'><link rel=stylesheet href='cmdline.css'>",
             (), ("environ",)),
            ("huge file elsewhere", "huge elsewhere.html", huge_uses("../huge.png"), (), ("huge",)),
            ("huge file here", "huge here.html", huge_uses("huge%20here.png"), (), ("huge",)),
            ("nul in the path", "nul.html", "<img id='nul' src='picture-without-extension%00.png'>", (), ("nul",)),
            # Every way out of the folder, and every address that is not the preview's own.
            ("beyond the folder", "beyond.html",
             "<img id='below' src='图/below.png'><img id='here' src='./here.png'>"
             "<img id='outside' src='../outside.png'>"
             "<img id='up' src='..%2Foutside.png'>"
             "<img id='dots' src='%2e%2E/outside.png'>"
             "<img id='dot-dot' src='.%2E/outside.png'>"
             "<img id='backslash' src='..\\outside.png'>"
             "<img id='encoded-backslash' src='..%5Coutside.png'>"
             "<img id='inside-out' src='图/..%2F..%2Foutside.png'>"
             "<img id='twin' src='../站点 #1 twin/twin.png'>"
             "<img id='relative' src='relative.png'>"
             f"<img id='one-component' src='{asset_url(below)}'>"
             f"<img id='other-preview' src='asset://localhost/p0123456789abcdef/{segments_of(below)}'>"
             f"<img id='upper-case' src='asset://localhost/P0123456789ABCDEF/{segments_of(below)}'>"
             f"<img id='no-preview' src='asset://localhost/{segments_of(below)}'>",
             ("below", "here"),
             ("outside", "up", "dots", "dot-dot", "backslash", "encoded-backslash", "inside-out", "twin", "relative",
              "one-component", "other-preview", "upper-case", "no-preview")),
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


    def click_in_preview(self, w, link):
        w.session.switch_to.frame(w.session.find_element("css selector", PREVIEW))
        try:
            w.session.find_element("id", link).click()
        finally:
            w.session.switch_to.default_content()

    def test_links_in_the_folder_lead_nowhere_outside_it(self):
        site = os.path.join(self.base, "链接 links")
        write(os.path.join(site, "control.png"), png(7, 5))
        write(os.path.join(site, "here.png"), png(19, 5))
        write(os.path.join(site, "swapped", "inside.txt"), "文件夹里的文字 inside\n")
        links = {"passwd.txt": "/etc/passwd", "etc": "/etc", "root": "/", "alias.png": "here.png",
                 "outside-link.png": "../outside.png", "outside-folder": self.base}
        for name, target in links.items():
            os.symlink(target, os.path.join(site, name))
        outside = os.path.join(self.base, "outside.png")
        page = os.path.join(site, "links.html")
        write(page, "<!DOCTYPE html><meta charset='utf-8'><img id='control' src='control.png'>"
                    "<img id='alias' src='alias.png'><img id='outside-link' src='outside-link.png'>"
                    "<img id='outside-folder' src='outside-folder/outside.png'>"
                    f"<img id='root' src='root/{segments_of(outside)}'>"
                    "<p><a id='inside' href='swapped/inside.txt'>inside</a> <a id='passwd' href='passwd.txt'>passwd</a> "
                    "<a id='etc' href='etc/passwd'>etc</a> <a id='root-passwd' href='root/etc/passwd'>root</a> "
                    "<a id='swapped' href='swapped/passwd'>swapped</a> "
                    f"<a id='one-component' href='{asset_url('/etc/passwd')}'>one component</a> "
                    "<a id='other-preview' href='asset://localhost/p0123456789abcdef/etc/passwd'>other preview</a></p>")
        with open("/etc/passwd", encoding="utf-8", errors="replace") as f:
            secret = f.readline().strip()
        with Window(display, args=[page], dialog_script=[{"dialog": "open", "answer": self.after}]) as w:
            wait_for_preview(w, page)
            address = preview_url(w)
            widths = image_widths(w)
            self.assertEqual((widths["control"], widths["alias"]), (7, 19), widths)
            self.assertEqual([widths[i] for i in ("outside-link", "outside-folder", "root")], [0, 0, 0], widths)
            # A link that stays inside is followed: the clicks below do reach the window.
            self.click_in_preview(w, "inside")
            wait_until_in_preview(w, "return document.body && document.body.textContent.includes('文件夹里的文字');")
            # The folder the link went through becomes a link out after the preview started.
            os.rename(os.path.join(site, "swapped"), os.path.join(site, "swapped before"))
            os.symlink("/etc", os.path.join(site, "swapped"))
            for link in ("passwd", "etc", "root-passwd", "swapped", "one-component", "other-preview"):
                with self.subTest(link):
                    in_preview(w, "location.replace(arguments[0]);", address)
                    wait_until_in_preview(w, "return document.getElementById('passwd') && document.readyState === 'complete';")
                    self.click_in_preview(w, link)
                    time.sleep(1.5)  # the link has been followed, refused or ignored
                    shown = wait_until_in_preview(w, "return document.readyState === 'complete' && document.body "
                                                     "&& [document.body.textContent, !!document.getElementById('passwd')];")
                    self.assertNotIn(secret, shown[0])
                    # Refused where it would be served, or not followed at all.
                    self.assertTrue(shown[1] or "文件不在网页所在的文件夹中" in shown[0], shown)
                    if link == "passwd":
                        w.screenshot("preview-link-out-of-the-folder.png")
            self.assert_window_answers(w, "links out of the folder")

    def test_a_file_whose_reads_stall_holds_up_only_its_own_answer(self):
        why_not = StallingShare.missing()
        if why_not:
            self.skipTest(why_not)
        share_folder = os.path.join(self.base, "网络共享 share")
        write(os.path.join(share_folder, "control.png"), png(7, 5))
        write(os.path.join(share_folder, "stall.png"), png(400, 300))
        write(os.path.join(share_folder, "page.html"), "<!DOCTYPE html><meta charset='utf-8'>"
              "<img id='control' src='control.png'><img id='stalled' src='stall.png'>")
        with StallingShare(share_folder, 20) as share:
            page = os.path.join(share.mount, "page.html")
            with Window(display, args=[page], dialog_script=[{"dialog": "open", "answer": self.after}]) as w:
                # The frame waits for its stalled picture, and WebDriver for the frame: the
                # window is asked from the page itself, the share tells when the stall began.
                end = time.time() + 60
                while share.stalled_reads()[0] == 0:
                    self.assertLess(time.time(), end, "the stalled picture was never read")
                    time.sleep(0.05)
                started = time.time()
                self.assertIn("ok", w.run_async("for (let i = 0; i < 5; i++) await new Promise((r) => requestAnimationFrame(r));"))
                self.assertIn("ok", w.invoke("tovalen_actions"))
                answered = time.time() - started
                record_timing("preview stalled share", {"answered_during_stall_s": round(answered, 2)})
                # The window answered during the stall, not after it.
                self.assertEqual(share.stalled_reads()[1], 0)
                self.assert_window_answers(w, "stalled share")


class PreviewSavedPageTests(PreviewTestCase):
    """A page saved with its files beside it shows them, and so do the pages its links lead to."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.saved = os.path.join(cls.site, "已保存 page")
        write(os.path.join(cls.saved, "pic.png"), png(40, 30, b"\x20\x60\xe0"))
        write(os.path.join(cls.saved, "img", "sub.png"), png(60, 20, b"\xe0\x80\x20"))
        write(os.path.join(cls.saved, "img", "背景.png"), png(8, 8, b"\x90\x40\xc0"))
        os.makedirs(os.path.join(cls.saved, "fonts"))
        shutil.copyfile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", os.path.join(cls.saved, "fonts", "saved.ttf"))
        write(os.path.join(cls.saved, "css", "style.css"),
              "@font-face { font-family: SavedFont; src: url('../fonts/saved.ttf'); }\n"
              "body { background: #fef3c7; }\n"
              "h1 { font-family: SavedFont; color: rgb(200, 30, 30); }\n"
              ".band { height: 40px; background-image: url('../img/%E8%83%8C%E6%99%AF.png'); }\n")
        cls.page_path = os.path.join(cls.saved, "报告 #1.html")
        write(cls.page_path, "<!DOCTYPE html><html><head><meta charset='utf-8'><title>保存的网页</title>"
                             "<link rel='stylesheet' href='css/style.css'></head><body>"
                             "<h1 id='title'>保存的网页 Saved page</h1>"
                             "<img id='pic' src='pic.png'> <img id='sub' src='img/sub.png'>"
                             "<div class='band' id='band'></div>"
                             "<p><a id='next' href='more/第二页.html'>第二页</a></p></body></html>")
        write(os.path.join(cls.saved, "more", "第二页.html"),
              "<!DOCTYPE html><meta charset='utf-8'><link rel='stylesheet' href='../css/style.css'>"
              "<h1>第二页</h1><img id='sub' src='../img/sub.png'><img id='pic' src='../pic.png'>")

    def test_a_saved_page_shows_its_pictures_styles_and_fonts_and_its_links_keep_them(self):
        with Window(display, args=[self.page_path]) as w:
            wait_for_preview(w, self.page_path)
            shown = wait_until_in_preview(w, """
                const h1 = document.getElementById('title');
                if (!document.fonts.check('16px SavedFont')) return null;
                return {pic: document.getElementById('pic').naturalWidth, sub: document.getElementById('sub').naturalWidth,
                        colour: getComputedStyle(h1).color, font: getComputedStyle(h1).fontFamily,
                        band: getComputedStyle(document.getElementById('band')).backgroundImage,
                        fonts: Array.from(document.fonts, (f) => f.status)};""")
            self.assertEqual((shown["pic"], shown["sub"]), (40, 60), shown)
            self.assertEqual(shown["colour"], "rgb(200, 30, 30)")
            self.assertEqual(shown["fonts"], ["loaded"])
            # Every address the page reached carries the preview it was shown under.
            preview = preview_url(w)[: len("asset://localhost/p0123456789abcdef/")]
            self.assertRegex(preview, r"^asset://localhost/p[0-9a-f]{16}/$")
            self.assertTrue(shown["band"].startswith(f'url("{preview}'), shown["band"])
            w.screenshot("preview-saved-page.png")
            # A link within the folder keeps the preview, and the next page its files.
            w.session.switch_to.frame(w.session.find_element("css selector", PREVIEW))
            try:
                w.session.find_element("id", "next").click()
            finally:
                w.session.switch_to.default_content()
            second = wait_until_in_preview(w, """
                if (!location.href.includes('more/')) return null;
                const images = Array.from(document.images, (i) => i.naturalWidth);
                return images.every((width) => width > 0) && document.readyState === 'complete'
                    ? {href: location.href, images, colour: getComputedStyle(document.querySelector('h1')).color} : null;""")
            self.assertTrue(second["href"].startswith(preview), second)
            self.assertEqual(second["images"], [60, 40])
            self.assertEqual(second["colour"], "rgb(200, 30, 30)")
            w.screenshot("preview-saved-page-link.png")

    def test_a_saved_pages_large_photos_are_laid_out_as_photos_and_held_no_wider_than_the_screen(self):
        """Three 50 MP photos shown small, one stored turned a quarter (EXIF orientation 6) and one
        embedded as a data: URL, and the turned one again without a size: each is laid out in its
        proportions (the unsized one at its natural size, turned), drawn the right way up, and the
        web view holds each no wider than the screen, not 200 MB decoded apiece."""
        import base64
        import picture_fixtures as px
        import word_fixtures as wx
        red, blue = 0xd02020, 0x2040d0
        photo = px.halves_jpeg(*PAGE_PHOTO_SIZE, red, blue)
        album = os.path.join(self.site, "相册")
        write(os.path.join(album, "IMG_0001.jpg"), photo)
        write(os.path.join(album, "IMG_0002.jpg"), wx.with_orientation(photo, 6))
        path = os.path.join(album, "相册.html")
        write(path, "<!DOCTYPE html><meta charset='utf-8'><style>img { margin: 8px; vertical-align: top; }</style>"
                    "<img id=upright src='IMG_0001.jpg' style='width:300px'><img id=turned src='IMG_0002.jpg' style='height:300px'>"
                    f"<img id=embedded src='data:image/jpeg;base64,{base64.b64encode(photo).decode()}' style='width:300px'>"
                    "<div style='width:100px; height:100px; overflow:hidden'><img id=unsized src='IMG_0002.jpg'></div>")
        with Window(display, args=[path]) as w:
            wait_for_preview(w, path, timeout=60)
            shown = wait_until_in_preview(w, """
                const p = Array.from(document.images);
                return p.every((i) => i.complete && i.naturalWidth > 0) ? Object.fromEntries(p.map((i) => {
                    const r = i.getBoundingClientRect();
                    return [i.id, [r.left, r.top, r.width, r.height]]; })) : null;""", timeout=120)
            width, height = PAGE_PHOTO_SIZE
            self.assertEqual({name: [round(shown[name][2]), round(shown[name][3])] for name in shown},
                             {"upright": [300, 300 * height // width], "turned": [300 * height // width, 300],
                              "embedded": [300, 300 * height // width], "unsized": [height, width]}, shown)
            time.sleep(1)  # painted
            frame = w.run("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left, r.top];", PREVIEW)
            screen = w.session.get_screenshot_as_png()

            def colour_at(name, across, down):
                left, top, box_width, box_height = shown[name]
                x, y = int(frame[0] + left + box_width * across), int(frame[1] + top + box_height * down)
                r, _, b = region(screen, x, y, x + 1, y + 1)[:3]
                return "red" if r > 150 and b < 100 else "blue" if b > 150 and r < 100 else (r, b)
            # Stored with its red half on top; turned a quarter clockwise, that half is on the right.
            self.assertEqual([colour_at("upright", 0.5, 0.25), colour_at("upright", 0.5, 0.75)], ["red", "blue"])
            self.assertEqual([colour_at("turned", 0.25, 0.5), colour_at("turned", 0.75, 0.5)], ["blue", "red"])
            self.assertEqual([colour_at("embedded", 0.5, 0.25), colour_at("embedded", 0.5, 0.75)], ["red", "blue"])
            self.assertIsNone(w.run("return document.querySelector('[data-pictures-refused]');"))
            w.screenshot("preview-saved-page-photos.png")
            memory = w.peak_memory_mb()
            record_timing("preview of three 50 MP photos", {"peak_web_mib": round(memory["web"])})
            self.assertLess(memory["web"], PAGE_PHOTOS_WEB_MB, memory)


class PreviewSinglePageTests(PreviewTestCase):
    """A page saved as one file, its pictures embedded as data: URLs: framed as a page though
    its bytes pass what a page's text may be, every picture shown."""

    def test_a_page_saved_as_one_file_shows_its_embedded_pictures(self):
        import base64
        import word_fixtures as wx
        photos = [base64.b64encode(wx.photo_jpeg(2400, 1800, seed)).decode() for seed in range(7)]
        icon = "%3Csvg xmlns='http://www.w3.org/2000/svg' width='20' height='20'%3E%3Crect width='20' height='20' fill='red'/%3E%3C/svg%3E"
        dot = base64.b64encode(png(9, 9)).decode()
        body = "".join(f"<p>第 {i + 1} 张图</p><img class=photo src=\"data:image/jpeg;base64,{p}\" style='width:200px'>"
                       for i, p in enumerate(photos))
        path = os.path.join(self.site, "单文件 notebook.html")
        write(path, "<!DOCTYPE html><meta charset='utf-8'><style>"
                    f"#band{{height:20px;background:url(data:image/png;base64,{dot})}}"
                    f"#icon{{width:20px;height:20px;background-image:url(\"data:image/svg+xml,{icon}\")}}</style>"
                    f"<div id=band></div><div id=icon></div>{body}")
        self.assertGreater(os.path.getsize(path), 8 << 20)
        with Window(display, args=[path]) as w:
            wait_for_preview(w, path, timeout=60)
            shown = wait_until_in_preview(w, """
                const p = Array.from(document.querySelectorAll('img.photo'), (i) => i.complete && i.naturalWidth);
                return p.every((x) => x !== false) ? {photos: p,
                    band: getComputedStyle(document.getElementById('band')).backgroundImage,
                    icon: getComputedStyle(document.getElementById('icon')).backgroundImage} : null;""", timeout=60)
            self.assertEqual(shown["photos"], [2400] * 7, shown)
            # Each embedded picture is asked for under the page's own address.
            self.assertRegex(shown["band"], r'^url\("asset://localhost/p[0-9a-f]{16}/.*\?tovalen-embedded=0"\)$')
            self.assertRegex(shown["icon"], r'\?tovalen-embedded=1"\)$')
            self.assertIsNone(w.run("return document.querySelector('[data-page-as-text]');"))
            time.sleep(2)
            self.assertIsNone(w.run("return document.querySelector('[data-pictures-refused]');"))
            w.screenshot("preview-single-file-page.png")


def wait_until_in_preview(w, body, timeout=30):
    """Polls `body` (a script that returns null until it is satisfied) inside the preview."""
    end = time.time() + waited(timeout)
    pause = Pauses()
    while True:
        try:
            found = in_preview(w, body)
        except Exception:  # the frame is between two documents
            found = None
        if found:
            return found
        if time.time() > end:
            raise AssertionError(f"timed out in the preview: {body}")
        pause()


class PreviewPolicyTests(PreviewTestCase):
    """What a previewed page asks the network for, and the charset its text is read in."""

    def test_a_page_asks_the_network_for_nothing(self):
        server = LoopbackServer()
        try:
            path = os.path.join(self.site, "beacons.html")
            write(path, beacon_page(server.origin, "control.png"))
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
            # What only mentions a charset declares none: the page is read as the UTF-8 it is.
            ("description.html", f"<meta name=\"description\" content=\"a charset demo\"><p id=t>{title}".encode(),
             title, "UTF-8"),
            ("commented.html", f"<!-- <meta charset=\"utf-8\"> --><p id=t>{title}".encode(), title, "UTF-8"),
            ("named charset.html", f"<meta name=x content=\"charset\"><p id=t>{title}".encode(), title, "UTF-8"),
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
