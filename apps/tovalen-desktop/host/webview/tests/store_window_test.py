#!/usr/bin/python3
"""The annotation store as the window meets it: a save while another process holds the store's
lock leaves the window drawing and answering, and is refused after a while with nothing of it
kept; a store or settings file that no longer parses, and a store file too large to be read, is
kept aside by the first save, and the user is told.

Run by ctest:  python3 store_window_test.py StoreWindowTests
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_session import Window, module_display, peak_resident_mb  # noqa: E402
from panel_window_test import draw_box_on_text, drag, show_markup, type_note, wait_until  # noqa: E402

display = None


setUpModule, tearDownModule = module_display(__name__)

# Holds an exclusive lock on the file argv[1] for argv[2] seconds, as a second window mid-save
# or a backup tool would; says "held" once it has it.
HOLD_LOCK = """
import fcntl, sys, time
with open(sys.argv[1], "a") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))
"""

# A save started while frames are counted; 300 ms later a trivial call, timed. Answers how long
# each took, how the save ended and the longest gap between two frames meanwhile.
SAVE_WHILE_LOCKED = """
const [key, value] = args;
let last = performance.now(), longest = 0, running = true;
const frame = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now;
                      if (running) requestAnimationFrame(frame); };
requestAnimationFrame(frame);
const started = performance.now();
const save = window.__tovalenBridge.invoke("kv_set", {key, value}).then(
  (answer) => ({answer}), (error) => ({error: String(error)}));
await new Promise((r) => setTimeout(r, 300));
const trivialStarted = performance.now();
await window.__tovalenBridge.invoke("tovalen_actions");
const trivialMs = performance.now() - trivialStarted;
const saved = await save;
const saveMs = performance.now() - started;
running = false;
return {trivialMs, saveMs, saved, longestFrameGapMs: Math.max(longest, performance.now() - last)};
"""


class StoreWindowTests(unittest.TestCase):
    def test_a_save_while_another_process_holds_the_lock_leaves_the_window_answering(self):
        with Window(display) as w:
            folder = os.path.join(w.home, "config", "app.tovalen.desktop")
            store = os.path.join(folder, "annotations.json")
            self.assertEqual(w.invoke("kv_set", {"key": "doc", "value": "[1]"}), {"ok": None})
            with open(store, "rb") as f:
                before = f.read()

            holder = subprocess.Popen([sys.executable, "-c", HOLD_LOCK, store + ".lock", "8"],
                                      stdout=subprocess.PIPE, text=True)
            try:
                self.assertEqual(holder.stdout.readline().strip(), "held")
                w.session.set_script_timeout(60)
                result = w.run_async(SAVE_WHILE_LOCKED, "doc", "[2]")["ok"]
            finally:
                holder.wait(30)
            print(json.dumps(result, ensure_ascii=False))
            # The window went on answering and drawing while the save waited ...
            self.assertLess(result["trivialMs"], 2000, result)
            self.assertLess(result["longestFrameGapMs"], 1000, result)
            # ... and the save was refused after its patience, with nothing of it kept.
            self.assertTrue(result["saved"].get("error", "").startswith("标注存储正忙"), result)
            self.assertGreater(result["saveMs"], 4500, result)
            with open(store, "rb") as f:
                self.assertEqual(f.read(), before)
            self.assertEqual(w.invoke("kv_get", {"key": "doc"}), {"ok": "[1]"})
            # Once the lock is let go, the next save lands.
            self.assertEqual(w.invoke("kv_set", {"key": "doc", "value": "[3]"}), {"ok": None})
            self.assertEqual(w.invoke("kv_get", {"key": "doc"}), {"ok": "[3]"})

    def test_a_store_that_no_longer_parses_is_kept_aside_and_the_user_is_told(self):
        home = tempfile.mkdtemp(prefix="tovalen-store-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        folder = os.path.join(home, "config", "app.tovalen.desktop")
        os.makedirs(folder)
        store = os.path.join(folder, "annotations.json")
        damaged = b'{\n  "a": "[]",\n  "b": "[]",\n  "c": "[]",\n}'
        with open(store, "wb") as f:
            f.write(damaged)
        os.chmod(store, 0o640)
        notes = os.path.join(home, "notes.md")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("第一段。\n\n第二段。\n")
        with Window(display, args=[notes], home=home) as w:
            show_markup(w)
            # The snapshot's blocks: the marks go under the key bound to the content from here on.
            area = draw_box_on_text(w, "first")
            banner = wait_until(w, "Array.from(document.querySelectorAll('div'))"
                                   ".map((d) => d.textContent).find((t) => t.startsWith('标注存储文件已损坏'))")
            w.screenshot("store-kept-aside.png")
            [aside] = glob.glob(store + ".corrupt-*")
            self.assertIn(aside, banner)
            with open(aside, "rb") as f:
                self.assertEqual(f.read(), damaged)
            self.assertEqual(os.stat(aside).st_mode & 0o777, 0o640)
            with open(store, encoding="utf-8") as f:
                self.assertEqual(len(json.load(f)), 1)  # the new mark's key
            # A second mark moves nothing more.
            drag(w, [(area["left"] + 60, area["top"] + 120), (area["left"] + 200, area["top"] + 160)])
            type_note(w, "second")
            wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 2")
            time.sleep(0.5)
            self.assertEqual(glob.glob(store + ".corrupt-*"), [aside])

    def test_a_store_file_of_300_mb_is_never_read_and_is_kept_aside_whole_by_the_first_save(self):
        home = tempfile.mkdtemp(prefix="tovalen-store-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        folder = os.path.join(home, "config", "app.tovalen.desktop")
        os.makedirs(folder)
        store = os.path.join(folder, "annotations.json")
        # 300 MB that begin as a store does; only the first bytes are written (the rest is a hole
        # in the file and costs no disk), but a reader that takes the whole file holds all of it.
        head = b'{\n  "a": "'
        size = 300_000_000
        with open(store, "wb") as f:
            f.write(head)
            f.truncate(size)
        inode = os.stat(store).st_ino
        notes = os.path.join(home, "notes.md")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("第一段。\n\n第二段。\n")
        with Window(display, args=[notes], home=home) as w:
            show_markup(w)
            draw_box_on_text(w, "first")
            banner = wait_until(w, "Array.from(document.querySelectorAll('div')).filter((d) => !d.querySelector('div'))"
                                   ".map((d) => d.textContent).find((t) => t.startsWith('标注存储文件过大'))")
            w.screenshot("store-too-large-kept-aside.png")
            # Neither the start nor a read nor the save took the file into the window's memory:
            # that alone would be 286 MiB over the window's own 270 or so (sanitizer build).
            window_peak_mb = peak_resident_mb(w.processes()["window"])
            print(json.dumps({"window_peak_mb": round(window_peak_mb)}))
            self.assertLess(window_peak_mb, 450)
            [aside] = glob.glob(store + ".corrupt-*")
            self.assertEqual(banner, f"标注存储文件过大（超过 32 MiB 的上限），未读取，原文件已保留为 {aside}；其中的标注未能载入")
            self.assertEqual((os.stat(aside).st_ino, os.stat(aside).st_size), (inode, size))
            with open(aside, "rb") as f:
                self.assertEqual(f.read(len(head)), head)
            with open(store, encoding="utf-8") as f:
                [marks] = json.load(f).values()
            self.assertEqual([m["note"] for m in json.loads(marks)], ["first"])

        # Opened again: the mark is there, and nothing more is moved or said.
        with Window(display, args=[notes], home=home) as w:
            show_markup(w)
            wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
            time.sleep(0.5)
            self.assertFalse(w.run("return document.body.textContent.includes('标注存储文件过大');"))
            self.assertEqual(glob.glob(store + ".corrupt-*"), [aside])

    def test_a_settings_file_that_no_longer_loads_is_kept_aside_by_the_save_and_the_user_told(self):
        home = tempfile.mkdtemp(prefix="tovalen-settings-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        folder = os.path.join(home, "config", "app.tovalen.desktop")
        os.makedirs(folder)
        settings = os.path.join(folder, "ai-settings.json")
        damaged = b'{"provider": "Kimi", "model": "hand-edited", "endpoint": "https://e/v1",}'
        with open(settings, "wb") as f:
            f.write(damaged)
        notes = os.path.join(home, "notes.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("第一段。\n")
        with Window(display, args=[notes], home=home) as w:
            wait_until(w, "document.querySelector('pre')")
            w.session.find_element("xpath", "//button[text()='服务设置']").click()
            wait_until(w, "document.querySelector('[data-tovalen-settings]')")
            w.session.find_element("xpath", "//div[@data-tovalen-settings]//button[text()='保存']").click()
            message = wait_until(w, "document.querySelector('[data-tovalen-review-message]')?.textContent")
            w.screenshot("settings-kept-aside.png")
            [aside] = glob.glob(settings + ".corrupt-*")
            self.assertEqual(message, "AI 配置文件已损坏，无法读取，原文件已保留为 " + aside)
            with open(aside, "rb") as f:
                self.assertEqual(f.read(), damaged)
            with open(settings, encoding="utf-8") as f:
                self.assertEqual(json.load(f)["model"], "gpt-4.1-mini")  # the defaults the dialog showed


if __name__ == "__main__":
    unittest.main(verbosity=2)
