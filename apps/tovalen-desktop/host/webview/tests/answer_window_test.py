#!/usr/bin/python3
"""Large answers in the real window: a file's bytes and a long document's snapshot reach the
page whole and unchanged, through the memory the window hands to the page's process and
through the response itself alike, while the window process does not hold the file; answers
that the page did not ask for, or that come after it reloaded, are not held anywhere.

Run by ctest:  python3 answer_window_test.py LargeAnswerTests
"""
import hashlib
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_session import APP_MOUNTED, ARTIFACTS, Window, module_display  # noqa: E402

display = None


setUpModule, tearDownModule = module_display(__name__)


# The SHA-256 of an answer's bytes as the page received them, the milliseconds the call took
# and the longest gap between two frames meanwhile; `road` is the bridge's call to use.
READ_IN_PAGE = """
const [road, command, payload] = args;
let last = performance.now(), longest = 0, running = true;
const frame = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now;
                      if (running) requestAnimationFrame(frame); };
requestAnimationFrame(frame);
const started = performance.now();
const answer = await window.__tovalenBridge[road](command, payload);
const ms = performance.now() - started;
running = false;
// Taken now: a frame that comes while the digest below holds the page is not the transfer's.
const gap = Math.max(longest, performance.now() - last);
const bytes = answer instanceof ArrayBuffer ? answer : new TextEncoder().encode(JSON.stringify(answer));
const digest = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)),
                          (b) => b.toString(16).padStart(2, "0")).join("");
return {sha256: digest, size: bytes.byteLength, ms, longestFrameGapMs: gap,
        units: answer instanceof ArrayBuffer ? null : (answer.units ?? []).length};
"""


# Calls read_file_bytes `count` times with the headers the bridge sends (read from its own
# call), as a script of the page could, and never takes the answers.
CALL_AND_NEVER_TAKE = """
const [path, count] = args;
const sent = [];
const original = window.fetch;
window.fetch = (input, init) => (sent.push(init.headers), original(input, init));
try { await window.__tovalenBridge.invoke("tovalen_actions"); } finally { window.fetch = original; }
for (let i = 0; i < count; i++) {
  const response = await fetch("ipc://localhost/read_file_bytes", {method: "POST", headers: sent[0], body: JSON.stringify({path})});
  await response.text();
}
"""


def answer_files(window):
    """The sizes of the answer memory files that the window's web processes hold."""
    sizes = []
    for pid in window.processes()["web"]:
        try:
            descriptors = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for fd in descriptors:
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("/memfd:tovalen-answer"):
                    sizes.append(os.stat(f"/proc/{pid}/fd/{fd}").st_size)
            except OSError:
                pass
    return sizes


class LargeAnswerTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tovalen-answers-")
        cls.window = Window(display)
        cls.window.session.set_script_timeout(300)
        cls.figures = {}

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        shutil.rmtree(cls.folder, ignore_errors=True)
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, "answer-figures.json"), "w", encoding="utf-8") as f:
            json.dump(cls.figures, f, indent=2)

    def read(self, road, command, payload):
        answer = self.window.run_async(READ_IN_PAGE, road, command, payload)
        self.assertIn("ok", answer, answer)
        return answer["ok"]

    def test_a_files_bytes_arrive_unchanged_by_either_road_and_never_in_the_window_process(self):
        path = os.path.join(self.folder, "随机 数据.bin")
        block = os.urandom(1 << 20)
        with open(path, "wb") as f:
            for i in range(24):
                f.write(i.to_bytes(4, "little") + block[4:])
        with open(path, "rb") as f:
            expected = hashlib.sha256(f.read()).hexdigest()

        window_before = self.window.peak_memory_mb()["window"]
        shared = self.read("invoke", "read_file_bytes", {"path": path})
        window_after = self.window.peak_memory_mb()["window"]
        streamed = self.read("invokeThroughResponse", "read_file_bytes", {"path": path})
        for got in (shared, streamed):
            self.assertEqual((got["sha256"], got["size"]), (expected, 24 << 20))
        # The shared road hands the file's memory on: the window process never maps it.
        self.assertLess(window_after - window_before, 12, (window_before, window_after))
        self.figures["read_file_bytes 24 MiB"] = {"shared": shared, "throughResponse": streamed}

    def test_a_long_documents_snapshot_arrives_whole_by_either_road(self):
        path = os.path.join(self.folder, "长文.txt")
        with open(path, "w", encoding="utf-8") as f:
            for i in range(20000):
                f.write(f"第 {i} 段：中文与 \"引号\" \\ 混排。\n\n")
        payload = {"action": "document.inspect", "params": {"path": path}}
        shared = self.read("invoke", "tovalen_call", payload)
        streamed = self.read("invokeThroughResponse", "tovalen_call", payload)
        self.assertEqual(shared["units"], 20000)
        self.assertEqual(shared["sha256"], streamed["sha256"])
        self.figures["inspect 20,000 units"] = {"shared": shared, "throughResponse": streamed}

    def test_an_empty_file_and_a_refusal_still_answer(self):
        empty = os.path.join(self.folder, "empty.txt")
        open(empty, "w").close()
        self.assertEqual(self.read("invoke", "read_file_bytes", {"path": empty})["size"], 0)
        missing = os.path.join(self.folder, "missing.txt")
        self.assertTrue(self.window.invoke("read_file_bytes", {"path": missing})["error"].startswith("读不到 "))


    def test_answers_nobody_takes_are_not_kept(self):
        path = os.path.join(self.folder, "反复读取.bin")
        with open(path, "wb") as f:
            f.write(os.urandom(24 << 20))
        answer = self.window.run_async(CALL_AND_NEVER_TAKE, path, 12)
        self.assertIn("ok", answer, answer)
        time.sleep(1)
        self.assertEqual(answer_files(self.window), [])

    def test_an_answer_that_comes_after_a_reload_is_not_kept(self):
        path = os.path.join(self.folder, "重新载入.txt")
        with open(path, "w", encoding="utf-8") as f:
            for i in range(400_000):
                f.write(f"第 {i} 段：重新载入期间仍在检查的长文。\n\n")
        payload = {"action": "document.inspect", "params": {"path": path}}
        w = self.window
        before = w.run("return performance.timeOrigin;")
        # The inspection is asked for, and the page reloads while the window works on it.
        w.run("window.__tovalenBridge.invoke('tovalen_call', arguments[0]); setTimeout(() => location.reload(), 100);", payload)
        end = time.time() + 60
        while time.time() < end:
            try:
                if w.run("return performance.timeOrigin !== arguments[0] && window.__tovalenBridge !== undefined;", before):
                    break
            except Exception:
                pass  # the page is between documents
            time.sleep(0.1)
        w.wait_for_mark(APP_MOUNTED)
        # The window's inspections take turns: once the new document's is answered, so is the
        # old one's, whose answer nobody in the page asked for any more.
        self.assertGreater(self.read("invoke", "tovalen_call", payload)["units"], 1000)
        time.sleep(1)
        self.assertEqual(answer_files(w), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
