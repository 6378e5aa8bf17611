#!/usr/bin/python3
"""The desktop window driven like a user: the real program under Xvfb, through WebDriver.

Run by ctest, one class per test entry:  python3 window_test.py PageTests
Needs TOVALEN_BINARY and X_WINDOW_TOOL in the environment (ctest sets them).
"""
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_window_test import wait_until  # noqa: E402
from png_pixels import png_rows  # noqa: E402
from window_session import (TITLE, TOVALEN, Window, module_display, program_environment,  # noqa: E402
                            x_window_tool)

display = None

setUpModule, tearDownModule = module_display(__name__)


def static_imports(dist, start):
    """The files of the built page that `start` (a path below `dist`) imports statically, itself
    included, followed through every static import."""
    reached, pending = set(), [start]
    while pending:
        name = pending.pop()
        if name in reached:
            continue
        reached.add(name)
        with open(os.path.join(dist, name), encoding="utf-8") as f:
            code = f.read()
        folder = os.path.dirname(name)
        for target in re.findall(r'(?:\bfrom|\bimport)\s*["\'`]\./([^"\'`]+\.js)["\'`]', code):
            pending.append(os.path.join(folder, target))
    return reached


class PageTests(unittest.TestCase):
    """The page as the window shows it: its policy, its look, where it may go."""

    @classmethod
    def setUpClass(cls):
        cls.window = Window(display)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def test_the_page_runs_under_its_policy(self):
        w = self.window
        inline = w.run_async(
            "const s = document.createElement('script');"
            "s.textContent = 'window.__inlineRan = true';"
            "document.body.appendChild(s);"
            "await new Promise((r) => setTimeout(r, 50));"
            "return window.__inlineRan === true;")
        self.assertEqual(inline, {"ok": False}, "an inline script ran")
        styled = w.run(
            "const d = document.createElement('div'); d.setAttribute('style', 'color: rgb(1, 2, 3)');"
            "document.body.appendChild(d); const c = getComputedStyle(d).color; d.remove(); return c;")
        self.assertEqual(styled, "rgb(1, 2, 3)", "an inline style did not apply")
        for address in ("tovalen://localhost/index.html", "/index.html"):
            fetched = w.run_async("await fetch(args[0]); return 'fetched';", address)
            self.assertIn("error", fetched, f"a fetch of {address} was not refused")
        evaluated = w.run_async("return eval('1 + 1');")
        self.assertIn("EvalError", str(evaluated.get("error")))

    def test_the_key_is_gone_from_the_page_and_the_shell_is_styled(self):
        w = self.window
        self.assertFalse(w.run("return '__TOVALEN_IPC_KEY__' in window;"))
        self.assertEqual(w.run("return document.title;"), "Tovalen")
        self.assertEqual(w.run("return document.documentElement.lang;"), "zh-CN")
        self.assertEqual(w.run("return getComputedStyle(document.body).overflow;"), "hidden")
        self.assertEqual(w.run("return [window.innerWidth, window.innerHeight];"), [1440, 900])

    def test_the_first_load_carries_no_viewer_and_the_entry_keeps_its_budget(self):
        # In the window: with no file open, no viewer module has been asked for.
        asked = self.window.run("return Array.from(document.querySelectorAll('link[href], script[src]'),"
                                " (e) => e.getAttribute('href') || e.getAttribute('src'));")
        self.assertEqual([a for a in asked if "Viewer" in a], [], asked)
        # In the built page: what the document names and what that imports statically.
        dist = os.path.join(os.path.dirname(TOVALEN), "apps", "tovalen-desktop", "host", "webview", "dist")
        with open(os.path.join(dist, "index.html"), encoding="utf-8") as f:
            page = f.read()
        entry = re.search(r'<script[^>]*src="/([^"]+)"', page).group(1)
        self.assertLessEqual(os.path.getsize(os.path.join(dist, entry)), 400 * 1024)
        reached = static_imports(dist, entry)
        self.assertEqual([n for n in reached if "Viewer" in n], [], reached)
        # Nor any document library: each comes with its viewer only.
        libraries = re.compile(r"pdf|three|OrbitControls|Loader|mammoth|xlsx|psd|dxf|fflate|inflate|purify", re.I)
        self.assertEqual([n for n in reached if libraries.search(n)], [], reached)
        # What the window itself fetched for its first load (its resource log).
        fetched = self.window.run("return performance.getEntriesByType('resource').map((e) => e.name);")
        self.assertEqual([n for n in fetched if "Viewer" in n or libraries.search(n)], [], fetched)
        # A viewer imported statically anywhere would be folded into the entry: each is a piece of its own.
        pieces = os.listdir(os.path.join(dist, "assets"))
        for viewer in ("TextViewer", "ImageViewer", "HtmlViewer", "UnsupportedViewer", "PdfViewer", "DocxViewer",
                       "SheetViewer", "OfficeOutlineViewer", "ZipViewer", "PsdViewer", "ModelViewer"):
            self.assertTrue(any(re.fullmatch(viewer + r"-[\w-]+\.js", n) for n in pieces), viewer)
        # pdf.js's character maps and fonts come in chunks of their own that not even the PDF
        # viewer imports statically: a chunk is fetched when a document asks for one of its files.
        data_chunks = [n for n in pieces if re.fullmatch(r"pdf(CMaps|Fonts)\w+-[\w-]+\.js", n)]
        self.assertEqual(len(data_chunks), 6, pieces)
        [pdf_viewer] = [n for n in pieces if re.fullmatch(r"PdfViewer-[\w-]+\.js", n)]
        with_viewer = static_imports(dist, os.path.join("assets", pdf_viewer))
        self.assertEqual([n for n in with_viewer if re.search(r"pdf(CMaps|Fonts)", n)], [], with_viewer)

    def test_the_window_is_main_with_its_title_and_minimum_size(self):
        self.assertEqual(x_window_tool(display, "hints", TITLE), "900 600")

    def test_the_window_shows_the_icon_sets_32_pixel_image(self):
        lines = x_window_tool(display, "icon", TITLE).splitlines()
        self.assertEqual(lines[0], "32 32")
        shown = [[int(p, 16) for p in line.split()] for line in lines[1:]]
        icons = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons")
        with open(os.path.join(icons, "32x32.png"), "rb") as f:
            width, channels, rgba = png_rows(f.read())
        self.assertEqual((width, len(rgba), channels), (32, 32, 4))
        expected = [[(rgba[y][4 * x + 3] << 24) | (rgba[y][4 * x] << 16) | (rgba[y][4 * x + 1] << 8) | rgba[y][4 * x + 2]
                     for x in range(32)] for y in range(32)]
        self.assertEqual(shown, expected)

    def test_navigation_away_and_new_windows_are_refused(self):
        w = self.window
        for address in ("https://example.com/", "file:///etc/hostname", "asset://localhost/%2Fetc%2Fhostname"):
            w.run("location.href = arguments[0];", address)
            time.sleep(0.5)
            self.assertTrue(w.run("return location.href.startsWith('tovalen://localhost/');"), address)
            self.assertEqual(len(w.session.window_handles), 1)
        self.assertIsNone(w.run("return window.open('tovalen://localhost/');"))
        time.sleep(0.3)
        self.assertEqual(len(w.session.window_handles), 1)

    def test_a_screenshot_shows_the_page_with_chinese_text(self):
        w = self.window
        w.run("const p = document.createElement('p'); p.id = 'shot';"
              "p.textContent = '万能文档预览标记层 —— 中文字体';"
              "p.style.cssText = 'font-size: 32px; padding: 24px; color: #e5e7eb';"
              "document.getElementById('root').firstElementChild.appendChild(p);")
        time.sleep(0.3)
        path = w.screenshot("window-page.png")
        self.assertGreater(os.path.getsize(path), 1000)
        w.run("document.getElementById('shot').remove();")


class CallTests(unittest.TestCase):
    """Page calls: the host's commands, the framework services, and what is refused."""

    START_FILE = "../文档/季度 报告.docx"

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="tovalen-opener-")
        cls.opened_marker = os.path.join(cls.home, "opened.txt")
        cls.document = os.path.join(cls.home, "说明 1.txt")
        with open(cls.document, "w", encoding="utf-8") as f:
            f.write("hello")
        dialogs = [
            {"dialog": "open", "answer": "/home/u/合同 1.docx", "expect": {"title": "打开任意文件", "multiple": False}},
            {"dialog": "open", "answer": None},
            {"dialog": "save", "answer": "/out/报告.html", "expect": {"defaultPath": "报告.html"}},
            {"dialog": "confirm", "answer": True, "expect": {"message": "覆盖吗？"}},
            {"dialog": "confirm", "answer": False},
            {"dialog": "confirm", "answer": True},   # taken by the call that shows the key
            {"dialog": "confirm", "answer": False},  # only a call that was not refused reaches it
        ]
        cls.window = Window(display, args=[cls.START_FILE], dialog_script=dialogs,
                            env=cls.opener_environment())

    @classmethod
    def opener_environment(cls):
        """A default program for text files that records what it was asked to open."""
        apps = os.path.join(cls.home, "data", "applications")
        os.makedirs(apps)
        opener = os.path.join(cls.home, "opener.sh")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s' \"$1\" > '{cls.opened_marker}'\n")
        os.chmod(opener, stat.S_IRWXU)
        with open(os.path.join(apps, "tovalen-test-opener.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Test opener\nExec={opener} %f\nMimeType=text/plain;\n")
        config = os.path.join(cls.home, "config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=tovalen-test-opener.desktop\n")
        return {"XDG_DATA_HOME": os.path.join(cls.home, "data"), "XDG_CONFIG_HOME": config}

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        import shutil
        shutil.rmtree(cls.home, ignore_errors=True)

    def test_1_every_desktop_command_reaches_the_host(self):
        w = self.window
        self.assertEqual(w.invoke("initial_file"), {"ok": self.START_FILE})
        actions = w.invoke("tovalen_actions")["ok"]["actions"]
        self.assertEqual([a["id"] for a in actions][:2], ["document.inspect", "document.diff"])
        self.assertEqual(len(actions), 12)
        self.assertEqual(w.invoke("kv_set", {"key": "doc", "value": "[1]"}), {"ok": None})
        self.assertEqual(w.invoke("kv_get", {"key": "doc"}), {"ok": "[1]"})
        self.assertEqual(w.invoke("next_available_output", {"path": self.document}),
                         {"ok": os.path.join(self.home, "说明 1-v2.txt")})
        self.assertFalse(w.invoke("ai_settings_get")["ok"]["hasApiKey"])
        inspected = w.invoke("tovalen_call", {"action": "document.inspect", "params": {"path": self.document}})["ok"]
        self.assertEqual((inspected["ok"], inspected["format"]), (True, "text"))
        self.assertEqual(w.run_async(
            "const b = await window.__tovalenBridge.invoke('read_file_bytes', {path: args[0]});"
            "return new TextDecoder().decode(b);", self.document), {"ok": "hello"})
        self.assertEqual(w.invoke("ai_settings_set", {}),
                         {"error": "invalid args `input` for command `ai_settings_set`: "
                                   "command ai_settings_set missing required key input"})
        self.assertEqual(w.invoke("kv_get", {"key": 5})["error"].split(": ")[0],
                         "invalid args `key` for command `kv_get`")
        self.assertEqual(w.invoke("KV_GET", {"key": "k"}), {"error": "Command KV_GET not found"})

    def test_2_dialogs_answer_from_the_service(self):
        w = self.window
        self.assertEqual(
            w.run_async("return await window.__tovalenBridge.dialog.open({multiple: false, title: '打开任意文件'});"),
            {"ok": "/home/u/合同 1.docx"})
        self.assertEqual(w.run_async("return await window.__tovalenBridge.dialog.open({});"), {"ok": None})
        self.assertEqual(w.run_async("return await window.__tovalenBridge.dialog.save({defaultPath: '报告.html'});"),
                         {"ok": "/out/报告.html"})
        self.assertEqual(w.run_async("return await window.confirm('覆盖吗？');"), {"ok": True})
        self.assertEqual(w.run_async("return await window.__tovalenBridge.dialog.confirm('再来？');"), {"ok": False})

    def test_3_services_outside_the_grant_are_refused(self):
        w = self.window
        for command in ("plugin:dialog|message", "plugin:dialog|ask", "plugin:opener|open_url"):
            self.assertEqual(w.invoke(command, {"message": "x", "url": "https://example.com"}),
                             {"error": f"Command {command} not allowed by ACL"})
        self.assertEqual(w.run_async("return await window.__tovalenBridge.dialog.message('x');"),
                         {"error": "Command plugin:dialog|message not allowed by ACL"})
        self.assertEqual(w.run_async("window.alert('保存完成'); return 'alert returned';"), {"ok": "alert returned"})

    def test_4_refused_calls_run_nothing(self):
        w = self.window
        # The page's own confirm shows the key it sends (taking the sixth dialog step).
        key = w.run_async(
            "const real = window.fetch; let key = null;"
            "window.fetch = (url, init) => { key = init.headers['Tovalen-Invoke-Key']; return real(url, init); };"
            "try { await window.confirm('shows the key'); } finally { window.fetch = real; }"
            "return key;")["ok"]
        self.assertEqual(len(key), 20)
        call = ("const r = await fetch('ipc://localhost/plugin%3Adialog%7Cconfirm', {method: 'POST',"
                " headers: Object.assign({'Content-Type': 'application/json'}, args[0]),"
                " body: JSON.stringify({message: 'refused?'})});"
                "return [r.status, await r.json()];")
        self.assertEqual(w.run_async(call, {"Tovalen-Invoke-Key": "x" * 20})["ok"][0], 403)
        self.assertEqual(w.run_async(call, {})["ok"][0], 403)

        # A sandboxed frame (as the HTML preview is) with the right key: refused all the same.
        w.run("const f = document.createElement('iframe'); f.id = 'preview';"
              "f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = '<p>preview</p>';"
              "document.body.appendChild(f);")
        time.sleep(0.5)
        w.session.switch_to.frame(w.session.find_element("id", "preview"))
        try:
            framed = w.run_async(call, {"Tovalen-Invoke-Key": key})
        finally:
            w.session.switch_to.default_content()
            w.run("document.getElementById('preview').remove();")
        self.assertEqual(framed["ok"][0], 403, framed)

        # Had any refused call run, it would have taken the seventh step and this one would fail.
        self.assertEqual(w.run_async(call, {"Tovalen-Invoke-Key": key})["ok"], [200, False])

    def test_5_a_path_opens_with_its_default_program(self):
        w = self.window
        self.assertEqual(w.run_async("return await window.__tovalenBridge.openPath(args[0]);", self.document),
                         {"ok": None})
        end = time.time() + 10
        while not os.path.exists(self.opened_marker) and time.time() < end:
            time.sleep(0.1)
        with open(self.opened_marker, encoding="utf-8") as f:
            self.assertEqual(f.read(), self.document)
        self.assertEqual(w.invoke("plugin:opener|open_path", {}),
                         {"error": "invalid args `path` for command `open_path`: "
                                   "command open_path missing required key path"})


class StartupFileTests(unittest.TestCase):
    """initial_file answers the first argument exactly as typed."""

    def test_the_first_argument_as_typed(self):
        cases = [([], None), (["../报告/第 1 版.docx"], "../报告/第 1 版.docx"), (["-x", "inspect"], "-x")]
        for args, expected in cases:
            with self.subTest(args=args), Window(display, args=args) as w:
                self.assertEqual(w.invoke("initial_file"), {"ok": expected})


    def test_a_name_with_a_bidi_override_and_fillers_is_shown_in_its_own_order_and_still_opens(self):
        import shutil
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-bidi-"))
        try:
            # An override that turns the name around, and Hangul fillers with a line separator
            # that would pad it out of sight.
            path = os.path.join(folder, "rtl\u202egnp" + "\u3164" * 30 + "\u2028.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("按原路径读到的内容\n")
            with Window(display, args=[path]) as w:
                # The file is read by its real name.
                wait_until(w, "document.querySelector('pre') && document.querySelector('pre').textContent.startsWith(arguments[0])",
                           "按原路径读到的内容")
                shown = os.path.join(folder, "rtl\\u202egnp" + "\\u3164" * 30 + "\\u2028.txt")
                header = w.run("const e = document.querySelector('[data-tovalen-source]'), s = getComputedStyle(e);"
                               "return [e.textContent, e.title, s.direction, s.unicodeBidi];")
                self.assertEqual(header, [shown, shown, "ltr", "isolate"])
                # Laid out as read: each character stands right of the one before it, as far as the
                # name is in view (the start gives way before the ending, which is never cut).
                lefts = w.run(CHARACTER_LEFTS)
                self.assertGreater(len(lefts), len(folder) + 20)
                self.assertEqual([i for i in range(1, len(lefts)) if lefts[i] <= lefts[i - 1]], [], lefts)
                w.screenshot("window-bidi-name.png")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


    def test_a_long_name_padded_with_wide_spaces_shows_its_ending(self):
        import shutil
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-wide-"))
        try:
            path = os.path.join(folder, "report.pdf" + "\u3000" * 75 + ".exe.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("宽空格填充的文件名\n")
            with Window(display, args=[path]) as w:
                wait_until(w, "document.querySelector('pre') && document.querySelector('pre').textContent.startsWith(arguments[0])",
                           "宽空格填充的文件名")
                shown = os.path.join(folder, "report.pdf" + "\\u3000" * 75 + ".exe.txt")
                header = w.run("const e = document.querySelector('[data-tovalen-source]'); return [e.textContent, e.title];")
                self.assertEqual(header, [shown, shown])
                # The name's ending stands within the header, however long what comes before.
                ending = w.run("""
                    const source = document.querySelector('[data-tovalen-source]'), box = source.getBoundingClientRect();
                    const walker = document.createTreeWalker(source, NodeFilter.SHOW_TEXT);
                    let last = null;
                    for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node;
                    const r = document.createRange();
                    r.setStart(last, last.length - 8); r.setEnd(last, last.length);
                    const rect = r.getBoundingClientRect();
                    return {text: r.toString(), inside: rect.width > 0 && rect.left >= box.left - 1 && rect.right <= box.right + 1,
                            hit: document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2) !== null};""")
                self.assertEqual(ending, {"text": ".exe.txt", "inside": True, "hit": True})
                w.screenshot("window-wide-space-name.png")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


# The left edge of each character of the header's path that is in view, in reading order: in
# a part that is cut, what the ellipsis hides stands at one place, the part's last, and is left
# out.
CHARACTER_LEFTS = """
const source = document.querySelector('[data-tovalen-source]');
const walker = document.createTreeWalker(source, NodeFilter.SHOW_TEXT), r = document.createRange(), lefts = [];
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const part = node.parentElement, shown = [];
  for (let i = 0; i < node.length; i++) {
    r.setStart(node, i); r.setEnd(node, i + 1);
    shown.push(r.getBoundingClientRect().left);
  }
  const cut = part.scrollWidth > part.clientWidth, last = Math.max(...shown);
  lefts.push(...shown.filter((left) => !cut || left < last));
}
return lefts;"""


class LocalFileTests(unittest.TestCase):
    """Local files through asset://localhost/<path as one component>."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tovalen 本地 ")
        cls.image = os.path.join(cls.folder, "图 1.png")
        subprocess.run(["/usr/bin/python3", "-c", PNG_WRITER, cls.image], check=True)
        cls.page = os.path.join(cls.folder, "页 #1.html")
        with open(cls.page, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><p id=t>0123456789本地</p>")
        cls.window = Window(display)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        import shutil
        shutil.rmtree(cls.folder, ignore_errors=True)

    def frame(self, path):
        w = self.window
        w.run("const f = document.createElement('iframe'); f.id = 'local';"
              "f.src = window.__tovalenBridge.convertFileSrc(arguments[0]); document.body.appendChild(f);", path)
        time.sleep(0.8)
        return w.session.find_element("id", "local")

    def test_an_image_loads_by_its_url(self):
        size = self.window.run_async(
            "const img = new Image(); img.src = window.__tovalenBridge.convertFileSrc(args[0]);"
            "await img.decode(); return [img.naturalWidth, img.naturalHeight];", self.image)
        self.assertEqual(size, {"ok": [3, 2]})
        refused = self.window.run_async("await fetch(window.__tovalenBridge.convertFileSrc(args[0]));", self.image)
        self.assertIn("error", refused, "the page's policy lets the page fetch local files")

    def test_a_frame_shows_a_file_under_the_local_file_policy(self):
        # Every local file comes with its policy, which admits no fetch at all: the answers to
        # Range requests are checked where they are made (local_file_response_test).
        w = self.window
        frame = self.frame(self.page)
        w.session.switch_to.frame(frame)
        try:
            self.assertEqual(w.run("return document.getElementById('t').textContent;"), "0123456789本地")
            refused = w.run_async("await fetch(location.href, {headers: {Range: 'bytes=0-3'}});")
        finally:
            w.session.switch_to.default_content()
            w.run("document.getElementById('local').remove();")
        self.assertIn("error", refused, "a document shown from a local file may fetch")

    def test_a_folder_or_missing_file_is_not_served(self):
        w = self.window
        for path in (self.folder, os.path.join(self.folder, "nothing.txt")):
            frame = self.frame(path)
            w.session.switch_to.frame(frame)
            try:
                text = w.run("return document.body ? document.body.textContent : '';")
            finally:
                w.session.switch_to.default_content()
                w.run("document.getElementById('local').remove();")
            self.assertNotIn("0123456789", text)


class DropTests(unittest.TestCase):
    """Files dropped on the window reach the page as events with their paths."""

    def test_three_files_make_one_drop_event_with_three_paths(self):
        folder = tempfile.mkdtemp(prefix="tovalen-drop-")
        paths = [os.path.join(folder, name) for name in ("a.txt", "合同 2.docx", "c d.pdf")]
        for p in paths:
            open(p, "w").close()
        with Window(display) as w:
            w.run_async("window.__drops = [];"
                        "window.__stopDrops = await window.__tovalenBridge.onDragDropEvent("
                        "  (e) => window.__drops.push(e));")
            x_window_tool(display, "drop", TITLE, "700", "450", *paths)
            events = w.run_async(
                "while (!window.__drops.some((e) => e.type === 'drop')) await new Promise((r) => setTimeout(r, 20));"
                "await new Promise((r) => setTimeout(r, 200)); return window.__drops;")["ok"]
            kinds = [e["type"] for e in events]
            self.assertEqual(kinds[0], "enter", kinds)
            self.assertEqual(kinds.count("drop"), 1, kinds)
            self.assertEqual(kinds[-1], "drop", kinds)
            self.assertEqual(set(kinds), {"enter", "over", "drop"}, kinds)
            self.assertEqual(events[0]["paths"], paths)
            drop = events[-1]
            self.assertEqual(drop["paths"], paths)
            self.assertEqual((round(drop["position"]["x"]), round(drop["position"]["y"])), (701, 451))
            self.assertTrue(w.run("return location.href.startsWith('tovalen://localhost/');"))
        import shutil
        shutil.rmtree(folder, ignore_errors=True)


class LifecycleTests(unittest.TestCase):
    """A start without WebDriver: the window appears and closing it ends the process with 0."""

    def test_closing_the_window_exits_0(self):
        home = tempfile.mkdtemp(prefix="tovalen-close-")
        env = program_environment(display, home)
        env.pop("TOVALEN_AUTOMATION", None)
        process = subprocess.Popen([TOVALEN, "季度 报告.docx"], env=env, cwd=home,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            x_window_tool(display, "wait", TITLE, "30000")
            time.sleep(1.0)
            self.assertIsNone(process.poll())
            x_window_tool(display, "close", TITLE)
            out, err = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 0, err.decode(errors="replace")[-3000:])
        self.assertEqual(out, b"")
        import shutil
        shutil.rmtree(home, ignore_errors=True)


# A 3 × 2 RGB PNG, written without any imaging library.
PNG_WRITER = r"""
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\x00' + b'\xff\x00\x00' * 3 for _ in range(2))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 3, 2, 8, 2, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open(sys.argv[1], 'wb').write(png)
"""


if __name__ == "__main__":
    unittest.main(verbosity=2)
