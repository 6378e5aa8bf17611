"""The page's watchdog against ordinary files: each file of the bench set opened in a window of
the release build while four CPU-bound processes run beside it. The watchdog ends a page that
stops answering for 10 s; an ordinary file must never be ended, however busy the machine."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUSY_PROCESSES = 4
# The page's own word for the outcome: the page ended and loaded again, a viewer's failure line,
# the file shown (a long Word document whole, a PDF's snapshot merged, anything else marked up).
OUTCOME = """
const bar = document.querySelector('[data-tovalen-message-bar]')?.textContent ?? '';
if (bar.includes('已停止预览')) return 'stopped';
if (document.querySelector('[data-viewer-failure]')) return 'failed';
const column = document.querySelector('[data-docx-column]');
if (column) return column.getAttribute('data-docx-column') === 'whole' ? 'shown' : null;
if (arguments[0].endsWith('.pdf')) return performance.getEntriesByName('Tovalen snapshot merged').length > 0 ? 'shown' : null;
return document.querySelector('[data-tovalen-overlay]') ? 'shown' : null;
"""


def bench_set(window_tests):
    """(key, file name, writer) of the ordinary large files users open."""
    sys.path.insert(0, window_tests)
    import hostile_fixtures as hx
    import viewer_fixtures as fx
    import word_fixtures as wx

    def phone_photo(path):
        with open(path, "wb") as f:
            f.write(wx.photo_jpeg(8160, 6120, 3, quality=70))

    def workbook(path):
        fx.write_xlsx(path, {"Big": [[r * 1000 + c for c in range(10)] for r in range(20000)]})
    return (("report", "报告 200 页.docx", wx.write_formatted_report),
            ("handbook", "手册 872 页.docx", wx.write_handbook),
            ("table", "表格 5000 行.docx", wx.write_long_table),
            ("photos", "照片 36 张.docx", wx.write_photo_report),
            ("photo", "照片 50MP.jpg", phone_photo),
            ("model", "scan700.obj", fx.write_obj_scan),
            ("workbook", "表格 20000 行.xlsx", workbook),
            ("pdf", "12000 页.pdf", lambda path: hx.write_pdf_one_stream(path, 12_000)))


def measure_watchdog_under_load(tv, window_tests):
    """{key: (outcome, seconds from the window's start, window's processes' peak MB)}, each file
    opened as the start-up file while BUSY_PROCESSES spin beside the window."""
    sys.path.insert(0, window_tests)
    os.environ["TOVALEN_BINARY"] = tv
    import panel_window_test as pw
    import window_session as ws

    folder = tempfile.mkdtemp(prefix="tovalen-bench-watchdog-")
    display = ws.VirtualDisplay()
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(BUSY_PROCESSES)]
    found = {}
    try:
        for key, name, write in bench_set(window_tests):
            path = os.path.join(folder, name)
            write(path)
            w = ws.Window(display, binary=tv, args=[path])
            try:
                pw.show_markup(w)  # the workbench marks a shown file up, whatever its viewer
                outcome, peak, end = None, 0.0, time.time() + 900
                while outcome is None and time.time() < end:
                    try:
                        outcome = w.run(OUTCOME, path)
                    except Exception:  # the page is being loaded again
                        outcome = None
                    now = w.peak_memory_mb()
                    peak = max(peak, now["window"] + now["web"])
                    time.sleep(0.2)
                found[key] = (outcome or "not shown in 900 s", time.time() - w.started, peak)
                print(key, found[key], file=sys.stderr, flush=True)
            finally:
                w.close()
                os.unlink(path)
    finally:
        for process in busy:
            process.kill()
            process.wait()
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return found
