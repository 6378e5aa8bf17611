#!/usr/bin/python3
"""The two workspaces in the real window, each a whole flow on real files: a mark handed to a
fake `claude` that writes new versions beside the source; a review against a loopback
chat-completions service, decided, written into a reviewed copy and exported; and a file opened
while a review is still running. Screenshots of each state at 900x600 and 1440x900 go to the
test artefacts.

Run by ctest, one class per test entry:  python3 workspaces_window_test.py AgentWorkbenchTests
"""
import hashlib
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

import docx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_window_test import store_key, wait_until  # noqa: E402
from png_pixels import region  # noqa: E402
from window_session import ARTIFACTS, Window, find_in_memory, module_display  # noqa: E402

display = None

PARAGRAPHS = ["第一段，说明合同的背景。", "第二段，甲方应按排付款，语气太随意了吧。", "第三段，乙方负责交付。"]
REWRITTEN = "第二段：甲方应按约定安排付款。"
NO_OUTPUT = "agent 跑完了但没写出产物，看下面的运行日志。"


setUpModule, tearDownModule = module_display(__name__)


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_docx(path, paragraphs=PARAGRAPHS):
    document = docx.Document()
    for text in paragraphs:
        document.add_paragraph(text)
    document.save(path)


def paragraph_texts(path):
    return [p.text for p in docx.Document(path).paragraphs if p.text.strip()]


def text_of(w, selector):
    return w.run("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", selector)


def click(w, selector):
    w.run("document.querySelector(arguments[0]).click();", selector)


def click_button(w, label):
    w.session.find_element("xpath", f"//button[normalize-space(text())='{label}']").click()


def screenshots(w, name):
    """The page at the window's minimum size and at its default size."""
    for width, height in ((900, 600), (1440, 900)):
        w.session.set_window_size(width, height)
        time.sleep(0.3)
        # The frame must fit: nothing of the page wider than the window.
        overflow = w.run("return document.documentElement.scrollWidth - window.innerWidth;")
        if overflow > 1:
            raise AssertionError(f"{name}: the page is {overflow} px wider than {width}x{height}")
        w.screenshot(f"{name}-{width}x{height}.png")


FAKE_CLAUDE = r"""#!/usr/bin/python3
# Stands in for the agent program: reads its work order, then does what the mode file says.
import os, re, sys, time
order = sys.stdin.read()
mode = open(os.environ["FAKE_CLAUDE_MODE"], encoding="utf-8").read().strip()
with open(os.environ["FAKE_CLAUDE_LOG"], "a", encoding="utf-8") as log:
    log.write(order + "\n----\n")
line = lambda label: re.search("^" + label + "：(.*)$", order, re.M).group(1)
copy = line("源文件（只读，绝对不要修改它）")
target = line("输出文件（把改好的完整文档写到这里，不存在就创建）")
if mode == "write":
    import docx
    time.sleep(1.5)
    document = docx.Document(copy)
    [p for p in document.paragraphs if p.text.strip()][1].text = os.environ["FAKE_CLAUDE_TEXT"]
    document.save(target)
    print("wrote", target)
else:
    print("looked at it and changed nothing", file=sys.stderr)
"""


class AgentWorkbenchTests(unittest.TestCase):
    """A rectangle with a note on paragraph 2, two runs writing two versions, a run that writes nothing."""

    def test_marks_go_to_the_agent_and_each_run_writes_a_new_version(self):
        home = tempfile.mkdtemp(prefix="tovalen-agent-")
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen 合同 "))
        try:
            source = os.path.join(folder, "X.docx")
            write_docx(source)
            before = sha256_of(source)
            tools = os.path.join(home, "bin")
            os.makedirs(tools)
            with open(os.path.join(tools, "claude"), "w", encoding="utf-8") as f:
                f.write(FAKE_CLAUDE)
            os.chmod(os.path.join(tools, "claude"), 0o755)
            mode, log = os.path.join(home, "mode"), os.path.join(home, "orders.log")
            with open(mode, "w") as f:
                f.write("write")
            # The mark the user drew on paragraph 2, as the annotation store holds it.
            mark = {"id": "m1", "unitId": "paragraph:2", "kind": "rect",
                    "bbox": {"x": 0.1, "y": 0.2, "width": 0.5, "height": 0.1}, "note": "  语气正式一点  ",
                    "createdAt": 1}
            store = os.path.join(home, "config", "app.tovalen.desktop")
            os.makedirs(store)
            with open(os.path.join(store, "annotations.json"), "w", encoding="utf-8") as f:
                json.dump({store_key(source, before): json.dumps([mark], ensure_ascii=False)}, f, ensure_ascii=False)
            env = {"PATH": tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"), "FAKE_CLAUDE_MODE": mode,
                   "FAKE_CLAUDE_LOG": log, "FAKE_CLAUDE_TEXT": REWRITTEN}

            with Window(display, args=[source], env=env, home=home) as w:
                click(w, "[data-workspace='agent']")
                wait_until(w, "document.querySelector('[data-tovalen-annotation-list]')"
                              ".textContent.includes('paragraph:2 · 语气正式一点')")
                self.assertEqual(text_of(w, "[data-tovalen-annotation-list] > div"), "标注（1 条）")
                first = os.path.join(folder, "X-tovalen.docx")
                wait_until(w, "document.querySelector('[data-tovalen-output]').value === arguments[0]", first)
                wait_until(w, "!document.querySelector('[data-tovalen-dispatch]').disabled")
                screenshots(w, "agent-ready")

                click(w, "[data-tovalen-dispatch]")
                wait_until(w, "document.querySelector('[data-tovalen-dispatch]').textContent.endsWith('正在改…')")
                screenshots(w, "agent-running")
                wait_until(w, "document.querySelector('[data-tovalen-diff-summary]')", timeout=60)
                self.assertTrue(text_of(w, "[data-tovalen-diff-summary]").startswith("1 处改动"),
                                text_of(w, "[data-tovalen-diff-summary]"))
                self.assertIn(REWRITTEN, text_of(w, "[data-tovalen-changes]"))
                second = os.path.join(folder, "X-tovalen-v2.docx")
                wait_until(w, "document.querySelector('[data-tovalen-output]').value === arguments[0]", second)
                self.assertEqual(paragraph_texts(first), [PARAGRAPHS[0], REWRITTEN, PARAGRAPHS[2]])
                self.assertTrue(text_of(w, "[data-tovalen-run-log] summary").startswith("✅ 产物已生成"))
                with open(log, encoding="utf-8") as f:
                    order = f.read()
                self.assertIn("语气正式一点", order)
                self.assertIn("paragraph:2", order)
                screenshots(w, "agent-done")

                click(w, "[data-tovalen-dispatch]")
                wait_until(w, "document.querySelector('[data-tovalen-output]').value === arguments[0]",
                           os.path.join(folder, "X-tovalen-v3.docx"), timeout=60)
                self.assertEqual(paragraph_texts(second)[1], REWRITTEN)
                self.assertEqual(sha256_of(source), before)

                with open(mode, "w") as f:
                    f.write("nothing")
                click(w, "[data-tovalen-dispatch]")
                wait_until(w, "document.querySelector('[data-tovalen-message-bar]') &&"
                              " document.querySelector('[data-tovalen-message-bar]').textContent === arguments[0]",
                           NO_OUTPUT, timeout=60)
                self.assertTrue(text_of(w, "[data-tovalen-run-log] summary").startswith("❌ 没生成产物"))
                self.assertTrue(w.run("return document.querySelector('[data-tovalen-run-log]').open;"))
                self.assertIn("looked at it and changed nothing", text_of(w, "[data-tovalen-run-log] pre"))
                self.assertIsNone(text_of(w, "[data-tovalen-diff-summary]"))
                screenshots(w, "agent-no-output")
            self.assertEqual(sha256_of(source), before)
            self.assertFalse(os.path.exists(os.path.join(folder, "X-tovalen-v3.docx")))
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)


class FakeChatService:
    """A chat-completions service on 127.0.0.1 that answers every request with `issues`, after
    `delay` seconds, and keeps each request's key header and body."""

    def __init__(self):
        self.issues = []
        self.delay = 0.0
        self.requests = []
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                service.requests.append((self.headers.get("Authorization"), body.decode("utf-8")))
                time.sleep(service.delay)
                content = json.dumps({"issues": service.issues}, ensure_ascii=False)
                answer = json.dumps({"choices": [{"message": {"role": "assistant", "content": content}}]}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.endpoint = f"http://127.0.0.1:{self.server.server_address[1]}/v1/chat/completions"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def issue(paragraph, original, suggestion, confidence, confirm):
    text = PARAGRAPHS[paragraph - 1].encode("utf-8")
    start = text.index(original.encode("utf-8"))
    return {"issueType": "措辞", "severity": "medium", "unitId": f"paragraph:{paragraph}", "startUtf8": start,
            "endUtf8": start + len(original.encode("utf-8")), "original": original, "suggestion": suggestion,
            "reason": "更正式", "confidence": confidence, "requiresConfirmation": confirm}


KEY = "sk-window-test-4b1d9e"


class ReviewWorkspaceTests(unittest.TestCase):
    """Settings and key through the dialog, a check, decisions, a refused and a written copy, the
    report; then a file opened while a second check is still out."""

    def test_review_apply_export_and_a_late_answer(self):
        home = tempfile.mkdtemp(prefix="tovalen-review-")
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen 审校 "))
        service = FakeChatService()
        service.issues = [issue(2, "按排", "安排", 0.95, False), issue(2, "语气太随意了吧", "语气需正式", 0.6, True)]
        try:
            source = os.path.join(folder, "X.docx")
            other = os.path.join(folder, "Y.docx")
            write_docx(source)
            write_docx(other, ["另一个文件。"])
            before = sha256_of(source)
            report = os.path.join(folder, "X 报告.html")
            dialogs = [
                {"dialog": "prompt", "answer": "安排好",
                 "expect": {"message": "手动修改建议内容", "defaultValue": "安排"}},
                {"dialog": "confirm", "answer": True, "expect": {"message": "批量采用 2 条建议？标记“需要确认”的项目仍须逐条确认。"}},
                {"dialog": "confirm", "answer": True},
                {"dialog": "confirm", "answer": True},
                {"dialog": "save", "answer": report, "expect": {"title": "导出审校报告", "defaultPath": "X.docx-审校报告.html"}},
                {"dialog": "open", "answer": other, "expect": {"title": "打开任意文件", "multiple": False}},
            ]
            with Window(display, args=[source], dialog_script=dialogs, home=home) as w:
                wait_until(w, "document.querySelector('[data-tovalen-workspace=\"review\"]')")
                wait_until(w, "document.body.textContent.includes('尚未安全保存 API 密钥。')")
                self.assertTrue(w.run("return document.querySelector('[data-tovalen-check]').disabled;"))
                screenshots(w, "review-empty")

                click_button(w, "服务设置")
                self.assertIn("只在后端解密，不返回前端、不写日志", text_of(w, "[data-tovalen-settings]"))
                self.assertNotIn("Windows", text_of(w, "[data-tovalen-settings]"))
                for name, value in (("model", "test-model"), ("endpoint", service.endpoint), ("apiKey", KEY)):
                    field = w.session.find_element("css selector", f"[data-tovalen-settings] [name='{name}']")
                    field.clear()
                    field.send_keys(value)
                screenshots(w, "review-settings")
                click_button(w, "保存")
                wait_until(w, "!document.querySelector('[data-tovalen-settings]')")
                wait_until(w, "!document.querySelector('[data-tovalen-check]').disabled")

                click(w, "[data-tovalen-consent]")
                service.delay = 1.5
                click(w, "[data-tovalen-check]")
                wait_until(w, "document.querySelector('[data-tovalen-check]').textContent.startsWith('正在分批处理')")
                screenshots(w, "review-running")
                wait_until(w, "document.querySelectorAll('[data-issue-id]').length === 2", timeout=60)
                self.assertTrue(text_of(w, "[data-tovalen-review-message]").startswith("AI 检查完成：1 批"))
                authorization, body = service.requests[-1]
                self.assertEqual(authorization, f"Bearer {KEY}")
                self.assertIn("按排", body)

                # A hand edit of the first issue goes through the dialog layer's prompt.
                w.session.find_element("xpath", "(//div[@data-issue-id])[1]//button[text()='手动修改']").click()
                wait_until(w, "document.querySelector('[data-issue-id] [data-issue-status]').textContent === 'accepted'")
                click_button(w, "批量采用")
                wait_until(w, "[...document.querySelectorAll('[data-issue-status]')].every((s) => s.textContent === 'accepted')")
                click(w, "[data-tovalen-apply]")
                wait_until(w, "document.querySelector('[data-tovalen-review-message]').textContent === arguments[0]",
                           "还有 1 条“需要确认”的建议未单独确认，不能执行。")
                self.assertFalse(os.path.exists(os.path.join(folder, "X-reviewed.docx")))
                screenshots(w, "review-refused")

                click(w, "[data-confirm-issue]")
                click(w, "[data-tovalen-apply]")
                copy = os.path.join(folder, "X-reviewed.docx")
                wait_until(w, "document.querySelector('[data-tovalen-review-message]').textContent === arguments[0]",
                           f"已生成新文件：{copy}。原文件未改变。", timeout=60)
                wait_until(w, "document.querySelector('[data-tovalen-changes]')")
                self.assertIn("甲方应安排好付款，", text_of(w, "[data-tovalen-changes]"))
                self.assertEqual(paragraph_texts(copy), [PARAGRAPHS[0], "第二段，甲方应安排好付款，语气需正式。", PARAGRAPHS[2]])
                screenshots(w, "review-done")

                click_button(w, "导出检查报告与记录")
                wait_until(w, "document.querySelector('[data-tovalen-review-message]').textContent === arguments[0]",
                           f"报告已导出：{report}")
                with open(report, encoding="utf-8") as f:
                    html = f.read()
                self.assertIn("Tovalen 审校报告", html)
                self.assertIn("按排", html)

                self.assert_key_nowhere(w, home, [report])
                self.assertEqual(sha256_of(source), before)

                # A second check is still out when another file is opened: its answer is dropped.
                service.delay = 3
                asked = len(service.requests)
                click(w, "[data-tovalen-check]")
                end = time.time() + 10
                while len(service.requests) == asked and time.time() < end:
                    time.sleep(0.05)
                self.assertGreater(len(service.requests), asked)
                click_button(w, "打开文件…")
                wait_until(w, "document.querySelector('[data-tovalen-source]').textContent === arguments[0]", other)
                self.assertEqual(w.run("return document.querySelectorAll('[data-issue-id]').length;"), 0)
                wait_until(w, "document.querySelector('[data-tovalen-message-bar]') &&"
                              " document.querySelector('[data-tovalen-message-bar]').textContent === arguments[0]",
                           "另一个文件已打开：上一个文件的 AI 检查结果已丢弃。", timeout=30)
                self.assertEqual(w.run("return document.querySelectorAll('[data-issue-id]').length;"), 0)
                self.assertFalse(os.path.exists(os.path.join(folder, "Y-reviewed.docx")))
                screenshots(w, "review-late-answer")
            self.assertEqual(sha256_of(source), before)
        finally:
            service.stop()
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)

    def test_the_settings_dialog_lies_above_the_document_panel(self):
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-dialog-"))
        try:
            long_text = os.path.join(folder, "long.txt")
            with open(long_text, "w", encoding="utf-8") as f:
                f.write("".join(f"第 {i} 行 " + "x" * 200 + "\n" for i in range(400)))
            with Window(display, args=[long_text]) as w:
                w.session.set_window_size(900, 600)
                wait_until(w, "window.innerWidth === 900 && document.querySelector('pre')")
                click_button(w, "服务设置")
                wait_until(w, "document.querySelector('[data-tovalen-settings]')")
                time.sleep(0.3)
                # The panel's box without its rounded corners, where the page beneath shows.
                box = w.run("const r = document.querySelector('[data-tovalen-settings]').getBoundingClientRect();"
                            "return [Math.ceil(r.left) + 4, Math.ceil(r.top) + 4, Math.floor(r.right) - 4, Math.floor(r.bottom) - 4];")
                # The text beneath scrolls, as it does when a file loads or the window is resized:
                # that shows its overlay scroll bar for a moment.
                scroller = "(() => { let e = document.querySelector('pre'); while (e.scrollHeight <= e.clientHeight) e = e.parentElement; return e; })()"
                w.run(f"{scroller}.scrollTop += 40;")
                over_page = w.session.get_screenshot_as_png()
                w.screenshot("review-settings-over-panel-900x600.png")
                # Nothing of the page may show through the dialog: with the columns beneath hidden,
                # the dialog looks the same to the pixel.
                w.run("for (const s of document.querySelectorAll('[data-tovalen-workspace] > section')) s.style.visibility = 'hidden';")
                time.sleep(0.3)
                alone = w.session.get_screenshot_as_png()
                w.run("for (const s of document.querySelectorAll('[data-tovalen-workspace] > section')) s.style.visibility = '';")
                shown, expected = region(over_page, *box), region(alone, *box)
                differing = sum(a != b for a, b in zip(shown, expected))
                self.assertEqual(differing, 0, f"{differing} bytes of the page show through the dialog {box}")
                # And every point of it answers to the dialog, not to what lies beneath.
                strays = w.run("const [l, t, r, b] = arguments[0], dialog = document.querySelector('[data-tovalen-settings]');"
                               "const strays = []; for (let x = l; x < r; x += 4) for (let y = t; y < b; y += 4) {"
                               "  const e = document.elementFromPoint(x, y); if (!dialog.contains(e)) strays.push([x, y, e && e.tagName]); }"
                               "return strays;", box)
                self.assertEqual(strays, [])
                # Closed, it leaves the text beneath as it was, still scrolling.
                click_button(w, "取消")
                wait_until(w, "!document.querySelector('[data-tovalen-settings]')")
                self.assertEqual(w.run(f"const e = {scroller}; return [e.scrollTop, getComputedStyle(e).overflowY];"), [40, "auto"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_the_window_process_keeps_no_copy_of_the_key(self):
        """The key in the window process's memory (freed memory too) after a save through the
        page's bridge and after five reviews. What may stay is WebKit's: the request body as the
        page sent it, which WebKit hands to the window layer and frees without wiping. No other
        copy may stay. The counts go to key-copies.json beside the screenshots."""
        service = FakeChatService()
        key = "sk-window-memory-" + os.urandom(24).hex()
        # An allocator overwrites the first bytes of a block given back: a copy is recognised by
        # the key's last 32 characters, and told apart by what stands around it. A body's block
        # given back is reused in turn, and a later call's body may have overwritten its start
        # (seen in the release build, whose allocator reuses such a block at once): what ends as
        # the body ends, the key and then the close of its two objects, is that body. The
        # window's own copy of a body is wiped once read, and the key it takes out of it is a
        # value of its own, which ends with the key.
        tail = key[-32:].encode()
        in_body = tail + b'"}}'
        home = tempfile.mkdtemp(prefix="tovalen-key-memory-")

        def copies(pid):
            found = find_in_memory(pid, tail, margin=len(key))
            return {"in_request_body": sum(in_body in c for c in found),
                    "elsewhere": [c for c in found if in_body not in c]}

        try:
            with Window(display, home=home) as w:
                # The key reaches the page reversed, so the script's arguments, which pass through
                # the window process on their way from WebDriver, hold no copy of it; the page turns
                # it round and saves it as the settings dialog does.
                saved = w.run_async(
                    "const input = {...args[0], apiKey: [...args[1]].reverse().join('')};"
                    "return await window.__tovalenBridge.invoke('ai_settings_set', {input});",
                    {"provider": "p", "model": "m", "endpoint": service.endpoint}, key[::-1])
                self.assertTrue(saved["ok"]["hasApiKey"], saved)
                pid = w.processes()["window"]
                after_save = copies(pid)
                doc = os.path.join(home, "doc.txt")
                with open(doc, "w", encoding="utf-8") as f:
                    f.write("第一段。\n")
                for _ in range(5):
                    answer = w.invoke("tovalen_call", {"action": "review.check",
                                                       "params": {"path": doc, "requirement": "查错", "consentToCloud": True}})
                    self.assertTrue(answer["ok"]["ok"], answer)
                after_reviews = copies(pid)
                self.assertEqual([a for a, _ in service.requests], [f"Bearer {key}"] * 5)
                os.makedirs(ARTIFACTS, exist_ok=True)
                with open(os.path.join(ARTIFACTS, "key-copies.json"), "w", encoding="utf-8") as f:
                    json.dump({moment: {"in_request_body": c["in_request_body"], "elsewhere": len(c["elsewhere"])}
                               for moment, c in (("after_save", after_save), ("after_five_reviews", after_reviews))}, f)
                self.assertEqual(after_save["elsewhere"], [], "copies of the key after the save")
                self.assertEqual(after_reviews["elsewhere"], [], "copies of the key after five reviews")
        finally:
            service.stop()
            shutil.rmtree(home, ignore_errors=True)

    def assert_key_nowhere(self, w, home, files):
        page = w.run("return document.documentElement.outerHTML + [...document.querySelectorAll('input, textarea')]"
                     ".map((e) => e.value).join('\\n');")
        self.assertNotIn(KEY, page)
        settings = os.path.join(home, "config", "app.tovalen.desktop", "ai-settings.json")
        with open(settings, encoding="utf-8") as f:
            self.assertNotIn(KEY, f.read())
        with open(os.path.join(home, "config", "app.tovalen.desktop", "ai-key.dpapi"), "rb") as f:
            self.assertNotIn(KEY.encode(), f.read())
        for path in files:
            with open(path, "rb") as f:
                self.assertNotIn(KEY.encode(), f.read())
        view = w.invoke("ai_settings_get")["ok"]
        self.assertEqual((view["hasApiKey"], KEY in json.dumps(view)), (True, False))
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    self.assertNotIn(KEY.encode(), f.read(), pid)
            except OSError:
                pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
