#!/usr/bin/python3
"""The window's last lines of defence: a document whose stored marks hold a damaged record
(null) still opens with its other marks and keeps the header and the open button; one whose
stored value is no list at all keeps that value aside and saves the marks drawn on it; a page that
stops answering, and one whose web process passes the engine's memory limit, is ended and loaded
again with the notice naming the file it was showing, opens no file by itself, and the stores
lose nothing. Each case's time to the outcome and the memory of the window's processes go to
test-artifacts/defence-figures.json.

Run by ctest:  python3 defence_window_test.py DamagedMarkTests PageStopTests
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_session import (WEBDRIVER, Options, Window, descendants, free_port, module_display,  # noqa: E402
                            process_name, wait_for_port, webdriver)
from panel_window_test import (draw_box_on_text, record_figure, sha256_of, show_markup, store_key,  # noqa: E402
                               wait_until)

display = None

setUpModule, tearDownModule = module_display(__name__)

NO_FILE = "还没打开任何文件——Tovalen 打开任意格式都不需要装原软件"


def stopped_notice(name):
    return f"预览 {name} 时页面无响应（或内存超过上限），已停止预览"


def mark(mark_id, note):
    return {"id": mark_id, "unitId": "document:1", "kind": "rect",
            "bbox": {"x": 0.1, "y": 0.1, "width": 0.3, "height": 0.2}, "note": note, "createdAt": 1}


def write_store(home, entries):
    folder = os.path.join(home, "config", "app.tovalen.desktop")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "annotations.json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(entries, ensure_ascii=False, indent=2, sort_keys=True))
    return path


def read_store(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def store_when(path, condition, timeout=30):
    """The store file once `condition` holds of its entries; saves land beside the page's frames."""
    end = time.time() + timeout
    while True:
        store = read_store(path)
        if condition(store):
            return store
        if time.time() > end:
            raise AssertionError(f"the store never came to hold what was expected: {store}")
        time.sleep(0.05)


class Case:
    """A folder with notes.md and a home whose store holds one mark under the notes' key."""

    def __init__(self, test, stored=None):
        self.home = tempfile.mkdtemp(prefix="tovalen-defence-")
        self.folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-defence-files-"))
        test.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.notes = os.path.join(self.folder, "笔记 notes.md")
        with open(self.notes, "w", encoding="utf-8") as f:
            f.write("第一段，这里有一个标注。\n\n第二段。\n")
        self.after = os.path.join(self.folder, "之后 after.txt")
        with open(self.after, "w", encoding="utf-8") as f:
            f.write("another file opened afterwards\n")
        self.key = store_key(self.notes, sha256_of(self.notes))
        self.stored = stored if stored is not None else json.dumps([mark("m1", "第一条")], ensure_ascii=False,
                                                                     separators=(",", ":"))
        self.store = write_store(self.home, {self.key: self.stored, "tovalen:annot:other": "[]"})

    def window(self, **kwargs):
        return Window(display, args=[self.notes], home=self.home,
                      dialog_script=[{"dialog": "open", "answer": self.after}], **kwargs)


def header_and_open_button(w):
    return w.run("return [document.querySelector('[data-tovalen-source]')?.textContent ?? null,"
                 " Array.from(document.querySelectorAll('button')).some((b) => b.textContent.trim() === '打开文件…')];")


def open_after(test, w, after):
    """Opens another file through the open button as a user would; the seconds it takes."""
    started = time.time()
    w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()
    wait_until(w, "document.querySelector('[data-tovalen-source]')?.textContent === arguments[0]", after)
    wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes('afterwards'))")
    return time.time() - started


class DamagedMarkTests(unittest.TestCase):
    def test_a_stored_list_holding_null_opens_with_its_other_marks_and_keeps_the_rest_aside(self):
        good = mark("m1", "第一条")
        damaged = json.dumps([None, good, {"id": "half"}], ensure_ascii=False, separators=(",", ":"))
        case = Case(self, stored=damaged)
        with case.window() as w:
            show_markup(w)
            wait_until(w, "document.querySelector('[data-tovalen-overlay]')")
            notice = wait_until(w, "Array.from(document.querySelectorAll('div')).map((d) => d.textContent)"
                                   ".find((t) => t.startsWith('本文档存储的标注中有'))")
            wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
            w.screenshot("defence-damaged-mark.png")
            self.assertEqual(header_and_open_button(w), [case.notes, True])
            self.assertIn("有 2 条记录已损坏", notice)
            store = read_store(case.store)
            [aside] = [k for k in store if k.startswith(case.key + ".corrupt-")]
            self.assertIn(aside, notice)
            self.assertEqual(store[aside], damaged)
            self.assertEqual(json.loads(store[case.key]), [good])
            self.assertEqual(store["tovalen:annot:other"], "[]")
            # Another file opens as ever.
            open_after(self, w, case.after)

        # Told once: the next opening finds the marks alone and says nothing.
        with case.window() as w:
            show_markup(w)
            wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
            time.sleep(0.5)
            self.assertFalse(w.run("return document.body.textContent.includes('已损坏');"))
            self.assertEqual([k for k in read_store(case.store) if ".corrupt-" in k], [aside])

    def test_a_box_drawn_on_a_document_whose_stored_value_is_no_list_is_saved_and_the_value_kept(self):
        for damaged, reason in [("{not json", "不是有效的 JSON"), ('{"a":1}', "存储的标注不是列表")]:
            with self.subTest(damaged=damaged):
                case = Case(self, stored=damaged)
                with case.window() as w:
                    show_markup(w)
                    # The snapshot's blocks: the mark goes under the key bound to the content.
                    draw_box_on_text(w, "画在损坏的标注上")
                    notice = wait_until(w, "Array.from(document.querySelectorAll('div')).map((d) => d.textContent)"
                                           ".find((t) => t.startsWith('本文档存储的标注无法读取'))")
                    wait_until(w, "document.body.textContent.includes('标注（1 条）')")
                    w.screenshot("defence-no-list-mark.png")
                    self.assertIn(reason, notice)
                    store = store_when(case.store, lambda s: s[case.key].startswith("[{"))
                    [aside] = [k for k in store if k.startswith(case.key + ".corrupt-")]
                    self.assertIn(aside, notice)
                    self.assertEqual(store[aside], damaged)
                    self.assertEqual([m["note"] for m in json.loads(store[case.key])], ["画在损坏的标注上"])
                    self.assertEqual(store["tovalen:annot:other"], "[]")
                    self.assertFalse(w.run("return document.body.textContent.includes('读取标注失败');"))

                # Opened again: the mark is there, the value stays aside, nothing more is said.
                with case.window() as w:
                    show_markup(w)
                    wait_until(w, "document.querySelectorAll('rect[data-annotation-id]').length === 1")
                    time.sleep(0.5)
                    self.assertFalse(w.run("return document.body.textContent.includes('无法读取');"))
                    self.assertEqual([k for k in read_store(case.store) if ".corrupt-" in k], [aside])


# The page's own thread held for good, as by a document that found work nobody counted.
SPIN = "setTimeout(() => { for (;;) {} }, 100); return true;"
# Memory taken in steps of 64 MiB, each written so that its pages are real, until the engine
# ends the process.
GROW = """
window.__held = [];
const step = () => { const block = new Uint8Array(64 << 20); block.fill(1); window.__held.push(block);
                     setTimeout(step, 200); };
setTimeout(step, 100);
return true;
"""


def inspector_address(pid):
    """The address of the running window's own automation server, from its environment."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        for entry in f.read().split(b"\0"):
            if entry.startswith(b"WEBKIT_INSPECTOR_SERVER="):
                return entry.split(b"=", 1)[1].decode()
    raise AssertionError("the window has no automation server")


def end_process(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass


def reattach(test, w):
    """The driver ends its session when the page's process ends: a second driver takes up the
    same running window through its automation server, and `w` is driven through it from now on."""
    window_pid = w.processes()["window"]
    address = inspector_address(window_pid)
    # The first driver holds the window's automation session until it ends; the window goes on.
    w.driver.terminate()
    w.driver.wait(10)

    def processes():
        found = {"window": window_pid, "web": [], "network": [], "other": []}
        for pid in descendants(window_pid):
            name = process_name(pid)
            side = "web" if name.startswith("WebKitWebProces") else "network" if name.startswith("WebKitNetworkPr") else "other"
            found[side].append(pid)
        return found
    w.processes = processes
    port = free_port()
    log = open(os.path.join(w.home, "webdriver-2.log"), "wb")
    driver = subprocess.Popen([WEBDRIVER, f"--port={port}", f"--target={address}"], env=w.env, cwd=w.home,
                              stdout=log, stderr=subprocess.STDOUT)

    w.driver = driver  # ended with the window's session
    test.addCleanup(log.close)
    wait_for_port(port, driver)
    options = Options()
    options.set_capability("browserName", "tovalen")
    w.session = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
    w.session.set_script_timeout(60)


class PageStopTests(unittest.TestCase):
    def stop_and_come_back(self, name, script, env=None, deadline=90):
        case = Case(self)
        with case.window(env={"TOVALEN_PAGE_PATIENCE_SECONDS": "10", **(env or {})}) as w:
            wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes('第一段'))")
            with open(case.store, "rb") as f:
                store_before = f.read()
            web_before = w.processes()["web"]
            peak = {"window": 0, "web": 0}
            window_pid = w.processes()["window"]
            w.run(script)
            started = time.time()
            # Watched from outside while the page is held or growing: its process is replaced.
            while time.time() - started < deadline:
                now = w.peak_memory_mb()
                for side in peak:
                    peak[side] = max(peak[side], now[side])
                web_now = w.processes()["web"]
                if web_now and not set(web_now) & set(web_before):
                    break
                time.sleep(0.2)
            self.assertEqual(w.processes()["window"], window_pid)  # the window itself went on
            self.addCleanup(end_process, window_pid)
            reattach(self, w)
            message = wait_until(w, "document.querySelector('[data-tovalen-message-bar]')?.textContent")
            outcome_s = round(time.time() - started, 1)
            w.screenshot(f"defence-{name}.png")
            self.assertEqual(message, stopped_notice(os.path.basename(case.notes)), outcome_s)
            # A fresh page in a fresh process, that opened nothing by itself ...
            self.assertNotEqual(w.processes()["web"], web_before)
            time.sleep(1.0)
            self.assertEqual(header_and_open_button(w), [NO_FILE, True])
            # ... answering at once, its stores as they were.
            asked = time.time()
            self.assertEqual(w.invoke("kv_get", {"key": case.key}), {"ok": case.stored})
            answer_s = round(time.time() - asked, 2)
            with open(case.store, "rb") as f:
                self.assertEqual(f.read(), store_before)
            figures = {"outcome_s": outcome_s, "answer_s": answer_s,
                       **{f"{side}_peak_mb": round(mb) for side, mb in peak.items()}}
            record_figure("defence-figures.json", name, figures)
            print(name, json.dumps(figures))
            # The open button works, and the page is shown again.
            open_after(self, w, case.after)
            return figures

    def test_a_page_that_stops_answering_is_ended_and_loaded_again_with_the_file_named(self):
        figures = self.stop_and_come_back("unanswered", SPIN)
        # About 3 s until the engine reports the page, 10 s of patience, then the fresh page.
        self.assertGreater(figures["outcome_s"], 9, figures)

    def test_a_page_past_the_memory_limit_is_ended_by_the_engine_and_loaded_again_with_the_file_named(self):
        figures = self.stop_and_come_back("memory-limit", GROW, env={"TOVALEN_WEB_MEMORY_LIMIT_MIB": "1024"})
        # Ended by the engine near its limit, long before the page could stop answering.
        self.assertLess(figures["web_peak_mb"], 2048, figures)


if __name__ == "__main__":
    unittest.main(verbosity=2)
