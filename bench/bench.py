"""Runs each benchmark case side by side with its reference (alternating runs) and prints one
markdown table of medians, ratios and peak memory (from GNU time)."""
import argparse
import gzip
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asset_scheme  # noqa: E402
import bench_inputs  # noqa: E402
import hostile_stalls  # noqa: E402
import watchdog_under_load  # noqa: E402

GNU_TIME = "/usr/bin/time"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINDOW_TESTS = os.path.join(ROOT, "apps", "tovalen-desktop", "host", "webview", "tests")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")


def run_timed(cmd, cwd=None, shell=False):
    """Wall seconds and peak RSS (KiB) of one run; output discarded."""
    wrapped = [GNU_TIME, "-f", "%M"] + (["sh", "-c", cmd] if shell else cmd)
    start = time.perf_counter()
    proc = subprocess.run(wrapped, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = proc.stderr.decode(errors="replace").strip().splitlines()
    rss = int(lines[-1]) if lines and re.fullmatch(r"\d+", lines[-1]) else 0
    return elapsed, rss


def measure_pair(subject, reference, reps, prepare=None):
    """Alternates subject and reference runs; returns (median s, peak KiB) for each."""
    s_times, r_times, s_rss, r_rss = [], [], 0, 0
    for _ in range(reps):
        for which in ("s", "r"):
            if prepare:
                prepare()
            t, rss = run_timed(**(subject if which == "s" else reference))
            if which == "s":
                s_times.append(t)
                s_rss = max(s_rss, rss)
            else:
                r_times.append(t)
                r_rss = max(r_rss, rss)
    return (statistics.median(s_times), s_rss), (statistics.median(r_times), r_rss)


def run_in_process(cmd):
    """The median seconds a benchmark program printed, and its peak RSS (KiB)."""
    proc = subprocess.run([GNU_TIME, "-f", "%M"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    lines = proc.stderr.decode(errors="replace").strip().splitlines()
    rss = int(lines[-1]) if lines and re.fullmatch(r"\d+", lines[-1]) else 0
    return float(proc.stdout.decode().strip()), rss


def median_run(cmd, reps, shell=False):
    """Median wall seconds and peak RSS of `reps` runs of one command."""
    runs = [run_timed(cmd, shell=shell) for _ in range(reps)]
    return statistics.median(t for t, _ in runs), max(r for _, r in runs)


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def inflated_size(path, *parts):
    with zipfile.ZipFile(path) as z:
        return sum(z.getinfo(p).file_size for p in parts)


def node_peers_ready():
    return shutil.which("node") is not None and os.path.isdir(os.path.join(PEERS, "node_modules", "mammoth"))


def fmt_time(t):
    return f"{t * 1000:.1f} ms" if t < 10 else f"{t:.2f} s"


def run_cpu(cmd, shell=False):
    """CPU seconds (user and system, its own children's included), peak RSS (KiB) and minor
    page faults of one run; output discarded. CPU time rather than wall time: it holds on a
    machine busy with other work, where the wall time of a run of a second varies by tens."""
    wrapped = [GNU_TIME, "-f", "%M"] + (["sh", "-c", cmd] if shell else cmd)
    proc = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read().decode(errors="replace").strip().splitlines()
    _, _, usage = os.wait4(proc.pid, 0)
    rss = int(err[-1]) if err and re.fullmatch(r"\d+", err[-1]) else 0
    return usage.ru_utime + usage.ru_stime, rss, usage.ru_minflt


def series_rows(rows, tv, unit, sizes, parts, reps):
    """One row per size of the same generated file: tovalen's inspection beside `unzip -p` of
    its parts into `sha256sum` (median CPU time of alternating runs), its cost per unit (past
    the start-up of `tovalen formats`) against the lowest of the series, its page faults and
    its peak memory against the inflated XML."""
    measured = []
    names = " ".join(parts)
    # What every run costs before its first unit (loading, start-up) is not a cost per unit.
    start_up = statistics.median(run_cpu([tv, "formats", "--json"])[0] for _ in range(reps))
    for count, path in sorted(sizes.items()):
        subject, reference = [], []
        for _ in range(reps):
            subject.append(run_cpu([tv, "inspect", path, "--json"]))
            reference.append(run_cpu(f"unzip -p '{path}' {names} | sha256sum", shell=True))
        measured.append((count, path, [statistics.median(r[i] for r in subject) for i in range(3)],
                         statistics.median(r[0] for r in reference)))
    lowest = min((sub[0] - start_up) / count for count, _, sub, _ in measured)
    reference = "`unzip -p` parts \\| `sha256sum`" if len(parts) > 1 else "`unzip -p` part \\| `sha256sum`"
    for count, path, (cpu, rss, faults), ref_cpu in measured:
        xml = inflated_size(path, *parts)
        per_unit = (cpu - start_up) / count
        rows.append(f"| inspect {count:,}-{unit} {os.path.splitext(path)[1]} (CPU time) | {reference} | "
                    f"{fmt_time(cpu)} / {rss / 1024:.1f} MB, {faults:,.0f} page faults | {fmt_time(ref_cpu)} | "
                    f"{cpu / ref_cpu:.2f}×; {per_unit * 1e6:.2f} µs per {unit}, {per_unit / lowest:.2f}× the lowest | "
                    f"≤ 2× (aim 1.5×); per {unit} ≤ 2× the lowest; peak {rss * 1024 / xml:.2f}× the "
                    f"{xml / 1e6:.0f} MB of XML (≤ 2×) |")


def measure_desktop_start(tv, reps):
    """Medians, in seconds, from asking WebKitWebDriver for a session (which starts the program
    under Xvfb) to the page's "App mounted" mark, and, as the reference, to a session of WebKit's
    own MiniBrowser (a bare window with a blank page), runs alternating."""
    sys.path.insert(0, WINDOW_TESTS)
    import window_session as ws
    from selenium import webdriver
    from selenium.webdriver.webkitgtk.options import Options

    def minibrowser_seconds(display):
        home = tempfile.mkdtemp(prefix="tovalen-bench-minibrowser-")
        port = ws.free_port()
        driver = subprocess.Popen([ws.WEBDRIVER, f"--port={port}"], env=ws.program_environment(display, home),
                                  cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            ws.wait_for_port(port, driver)
            options = Options()
            options.binary_location = MINIBROWSER
            options.add_argument("--automation")
            started = time.time()
            session = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
            seconds = time.time() - started
            session.quit()
            return seconds
        finally:
            driver.terminate()
            driver.wait(10)
            shutil.rmtree(home, ignore_errors=True)

    display = ws.VirtualDisplay()
    subject, reference = [], []
    try:
        for _ in range(reps):
            window = ws.Window(display, binary=tv)
            subject.append(window.mounted_at - window.started)
            window.close()
            reference.append(minibrowser_seconds(display))
    finally:
        display.stop()
    return statistics.median(subject), statistics.median(reference)


def measure_first_views(tv, reps):
    """Medians, in milliseconds, from a file's bytes arriving in the page to the first frame of its
    viewer, for a 200,000-line text file and a 4000 × 3000 PNG opened as the start-up file; and the
    median time of a switch among the text's 500 units (click to layout)."""
    sys.path.insert(0, WINDOW_TESTS)
    import window_session as ws
    import panel_window_test as pw

    work = tempfile.mkdtemp(prefix="tovalen-bench-views-")
    text, image = os.path.join(work, "lines.txt"), os.path.join(work, "large.png")
    pw.write_text_blocks(text)
    pw.write_large_png(image)
    display = ws.VirtualDisplay()
    views = {text: [], image: []}
    switches = []
    try:
        for _ in range(reps):
            for path in (text, image):
                window = ws.Window(display, binary=tv, args=[path])
                try:
                    views[path].append(pw.first_view_ms(window))
                    if path == text:
                        pw.wait_until(window, "document.querySelector('[data-unit-id=\"document:2\"]')")
                        switches.extend(pw.switch_times(window, 500))
                finally:
                    window.close()
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)
    return statistics.median(views[text]), statistics.median(views[image]), statistics.median(switches)


def measure_viewers(tv):
    """Milliseconds, in the real window, from a file's bytes arriving in the page to its view:
    the first page of a 300-page PDF, a page switch (median of 10), a 2,000-paragraph Word
    document and the first sheet of a 200,000-cell workbook 10 columns wide (its first 500 rows)
    and 400 columns wide (500 rows of its first 40 columns, the sheet's bound of 20,000 cells)."""
    sys.path.insert(0, WINDOW_TESTS)
    os.environ["TOVALEN_BINARY"] = tv
    import viewer_fixtures as fx
    import viewer_window_test as vt
    import window_session as ws

    folder = tempfile.mkdtemp(prefix="tovalen-bench-viewers-")
    display = ws.VirtualDisplay()
    figures = {}
    try:
        pdf = os.path.join(folder, "300.pdf")
        fx.write_pdf(pdf, [(595, 842, 0, fx.pdf_marker_x(n + 1)) for n in range(300)])
        with vt.Window(display, args=[pdf], binary=tv) as w:
            figures["pdf"] = vt.ms_after_bytes_until(w, ("[data-tovalen-overlay=\"page:1\"]",))
            vt.wait_until(w, "document.querySelector('[data-unit-id=\"page:2\"]')")
            switches = []
            for n in (2, 150, 299, 37, 300, 5, 88, 201, 3, 120):
                switches.append(vt.page_switch_ms(w, n, 300))
            figures["switch"] = statistics.median(switches)
        docx = os.path.join(folder, "2000.docx")
        fx.write_docx(docx, [f"段落 {i}：一段普通的文字，用来测量转换与显示所需的时间。" for i in range(2000)])
        with vt.Window(display, args=[docx], binary=tv) as w:
            figures["docx"] = vt.ms_after_bytes_until(w, (".bg-white", "段落 1999"))
        # The same shape as the console's 200,000-cell workbook (20,000 rows of 10 cells), whose
        # first 500 rows are shown; and the widest case, 500 rows of 400 cells, of which the
        # first 40 columns are shown. Timed to the first screen of the table: only the rows in
        # view are in the page.
        for key, rows, cols, shown_cols in (("xlsx", 20000, 10, 10), ("xlsx_wide", 500, 400, 40)):
            xlsx = os.path.join(folder, f"{key}.xlsx")
            fx.write_xlsx(xlsx, {"Big": [[r * 1000 + c for c in range(cols)] for r in range(rows)]})
            with vt.Window(display, args=[xlsx], binary=tv) as w:
                figures[key] = vt.ms_after_bytes_until(
                    w, (f"tr[data-sheet-row='20'] td:nth-child({shown_cols})", str(20 * 1000 + shown_cols - 1)))
    finally:
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return figures


def each_in_a_window(tv, prefix, cases, measure, prepare=lambda path: path):
    """Writes each case's file ((key, file name, writer) in `cases`) into a folder of its own,
    runs `prepare(path)` before any window is open, then opens the file as the start-up file of
    a window of the release build and answers {key: measure(window, what prepare answered)};
    the display and the folder are gone afterwards."""
    sys.path.insert(0, WINDOW_TESTS)
    os.environ["TOVALEN_BINARY"] = tv
    import window_session as ws

    folder = tempfile.mkdtemp(prefix=prefix)
    display = ws.VirtualDisplay()
    found = {}
    try:
        for key, name, write in cases:
            path = os.path.join(folder, name)
            write(path)
            prepared = prepare(path)
            window = ws.Window(display, binary=tv, args=[path])
            try:
                found[key] = measure(window, prepared)
            finally:
                window.close()
    finally:
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return found


def measure_word_previews(tv):
    """The Word preview and the picture viewer in the real window: for each document, the seconds
    from the window's start to the document shown (or refused) and the peak memory of the
    window's processes together, in MB: {key: (seconds, peak MB, what was shown)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import panel_window_test as pw
    import word_fixtures as wx

    shown = ("(() => { const f = document.querySelector('[data-viewer-failure]'), c = document.querySelector('[data-docx-column]'),"
             " n = document.querySelector('[data-docx-notice]');"
             " return f ? 'refused' : c && c.getAttribute('data-docx-column') === 'whole' ? (n ? 'in part' : 'whole') : null; })()")

    def write_giant_png(path):
        with open(path, "wb") as f:
            f.write(wx.giant_png())

    def measure(window, _path):
        what = pw.wait_until(window, shown, timeout=600)
        seconds = time.time() - window.started
        peak = window.peak_memory_mb()
        return seconds, peak["window"] + peak["web"], what
    cases = (("report", "报告.docx", wx.write_formatted_report), ("manual", "手册.docx", wx.write_manual),
             ("photos", "照片.docx", wx.write_photo_report), ("giant_pictures", "大图.docx", wx.write_giant_pictures_docx),
             ("giant_png", "大图.png", write_giant_png))
    return each_in_a_window(tv, "tovalen-bench-word-", cases, measure)


# Page script (run_async) with the condition that ends it in place of %(done)s: once the file's
# bytes have arrived, calls the bridge's trivial tovalen_actions over and over (one every 20 ms)
# and counts the frames until the condition holds or a viewer fails; answers the milliseconds
# from the bytes' arrival to then and to the first piece of a Word document in its column, the
# longest call and the longest gap between two frames.
WHILE_CALLING = """
const arrived = args[0];
while (performance.getEntriesByName(arrived).length === 0) await new Promise((r) => setTimeout(r, 10));
const whole = () => document.querySelector('[data-viewer-failure]') || (%(done)s);
let longestCall = 0, longestFrame = 0, calls = 0, slowCalls = 0, last = performance.now(), done = false, firstPiece = null;
const frame = (t) => { longestFrame = Math.max(longestFrame, t - last); last = t; if (!done) requestAnimationFrame(frame); };
requestAnimationFrame(frame);
while (!whole()) {
  const started = performance.now();
  await window.__tovalenBridge.invoke("tovalen_actions");
  const took = performance.now() - started;
  longestCall = Math.max(longestCall, took);
  if (took > 100) slowCalls++;
  calls++;
  if (firstPiece === null && document.querySelector('[data-docx-piece]'))
    firstPiece = performance.now() - performance.getEntriesByName(arrived)[0].startTime;
  await new Promise((r) => setTimeout(r, 20));
}
done = true;
const shown = performance.now() - performance.getEntriesByName(arrived)[0].startTime;
return {shown, firstPiece, longestCall, longestFrame, calls, slowCalls, failed: !!document.querySelector('[data-viewer-failure]'),
        notice: !!document.querySelector('[data-docx-notice]')};
"""


def while_calling(window, script):
    """Runs one of the scripts above in `window` (bytes' arrival mark from panel_window_test):
    its answer, and the window's processes' peak in MB."""
    import panel_window_test as pw
    window.session.set_script_timeout(600)
    answer = window.run_async(script, pw.BYTES_ARRIVED)["ok"]
    peak = window.peak_memory_mb()
    return answer, peak["window"] + peak["web"]


# ... until the Word column is whole.
WHOLE_WHILE_CALLING = WHILE_CALLING % {"done": "document.querySelector('[data-docx-column=\"whole\"]')"}
# ... until the panel has merged the file's snapshot.
SNAPSHOT_MERGED_WHILE_CALLING = WHILE_CALLING % {"done": "performance.getEntriesByName('Tovalen snapshot merged').length > 0"}
# ... until the text is shown from its snapshot (the preview's cut note gone, the strip filled).
SNAPSHOT_TEXT_WHILE_CALLING = WHILE_CALLING % {
    "done": "document.querySelector('[data-unit-id]') && Array.from(document.querySelectorAll('pre'))"
            ".some((p) => p.textContent.length > 0 && !p.textContent.includes('仅显示前 256KB'))"}


def measure_word_whole(tv, reps):
    """Long Word documents in the real window beside mammoth's own conversion of the same file
    in Node: {key: (converter seconds, shown-whole seconds, longest call ms, longest frame gap
    ms, window's processes' peak MB, what was shown, first-screen seconds, (calls over 100 ms,
    calls))}."""
    sys.path.insert(0, WINDOW_TESTS)
    import word_fixtures as wx

    def converter_seconds(path):
        return median_run(["node", os.path.join(PEERS, "mammoth_html.js"), path], reps)[0] if node_peers_ready() else 0.0

    def measure(window, converter):
        answer, peak = while_calling(window, WHOLE_WHILE_CALLING)
        what = "failed" if answer["failed"] else "in part" if answer["notice"] else "whole"
        first = answer["firstPiece"] / 1000 if answer["firstPiece"] is not None else float("nan")
        return (converter, answer["shown"] / 1000, answer["longestCall"], answer["longestFrame"], peak, what, first,
                (answer["slowCalls"], answer["calls"]))
    cases = (("report", "报告.docx", wx.write_formatted_report), ("bid", "投标文件.docx", wx.write_bid_document),
             ("handbook", "手册 872 页.docx", wx.write_handbook),
             ("table", "表格 5000 行.docx", wx.write_long_table))
    return each_in_a_window(tv, "tovalen-bench-word-whole-", cases, measure, converter_seconds)


def measure_large_texts(tv):
    """Large texts of long lines, and a PDF of 12,000 pages that share one text stream, in the real
    window, from their bytes' arrival until they are shown from their snapshots (the PDF's merged):
    {key: (seconds, longest call ms, longest frame gap ms, window's processes' peak MB)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import hostile_fixtures as hx
    import hostile_window_test as hw

    def writer(size):
        return lambda path: hx.write_text_lines(path, size, hw.LONG_LINE)

    def measure(window, path):
        answer, peak = while_calling(window, SNAPSHOT_MERGED_WHILE_CALLING if path.endswith(".pdf") else SNAPSHOT_TEXT_WHILE_CALLING)
        return answer["shown"] / 1000, answer["longestCall"], answer["longestFrame"], peak
    cases = (("20", "20 MiB.txt", writer(20 << 20)), ("100", "100 MiB.txt", writer(100 << 20)),
             ("pdf", "12000.pdf", lambda path: hx.write_pdf_one_stream(path, 12_000)))
    return each_in_a_window(tv, "tovalen-bench-texts-", cases, measure)


# ... until the model is drawn in its scene.
MODEL_SHOWN_WHILE_CALLING = WHILE_CALLING % {"done": "document.querySelector('[data-model-view][data-model-vertices]')"}


def measure_models(tv):
    """A 700 × 700 scan (977,202 triangles) as an OBJ (about 30 MB) and as a textured GLB (about
    27 MB) in the real window, from its bytes' arrival until it is drawn, the page called
    meanwhile: {key: (seconds, longest call ms, longest frame gap ms, window's processes' peak MB,
    what was shown)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import viewer_fixtures as fx

    def measure(window, _path):
        answer, peak = while_calling(window, MODEL_SHOWN_WHILE_CALLING)
        return answer["shown"] / 1000, answer["longestCall"], answer["longestFrame"], peak, "failed" if answer["failed"] else "shown"
    cases = (("scan", "scan700.obj", fx.write_obj_scan), ("glb", "scan700.glb", fx.write_glb_grid))
    return each_in_a_window(tv, "tovalen-bench-models-", cases, measure)


# ... for `tail` ms from when `seen` first holds: a picture is decoded as it is painted, after
# its element reports it loaded.
def _while_calling_after(seen, tail):
    return WHILE_CALLING % {"done": f"({seen}) && ((window.__seenAt ??= performance.now()), performance.now() - window.__seenAt > {tail})"}


PICTURE_TAIL_MS = 3000
# ... the picture viewer's picture drawn (a canvas holding the pixels of its shown size, or an
# image loaded), then 3 s.
PICTURE_WHILE_CALLING = _while_calling_after(
    "(() => { const c = document.querySelector('canvas[data-picture]'), i = document.querySelector('img');"
    " const shown = c && c.getBoundingClientRect().width;"
    " return (shown > 0 && c.width === Math.round(shown * devicePixelRatio)) || (i && i.complete && i.naturalWidth > 0); })()",
    PICTURE_TAIL_MS)
# ... the Word column whole with every large picture drawn (decoded in a worker at the size shown),
# then 3 s: the column's other pictures are decoded as they are painted.
WORD_PICTURES_WHILE_CALLING = _while_calling_after(
    "document.querySelector('[data-docx-column=\"whole\"]') && !document.querySelector('canvas[data-docx-picture=\"\"]')",
    PICTURE_TAIL_MS)
# ... the preview's frame in the page, then 15 s: a saved page's pictures are decoded as it paints them.
FRAME_TAIL_MS = 15000
FRAME_WHILE_CALLING = _while_calling_after("document.querySelector('iframe')", FRAME_TAIL_MS)


def measure_photos(tv):
    """Photos in the real window: a 24 MP and a 50 MP phone photo in the picture viewer, a saved
    page of 12 photos of 12 MP and one of a 50 MP photo, the Word report of 36 photos and a Word
    document of one 50 MP photo, from the bytes' arrival until shown (the calls and frames
    counted for a while after, as pictures are decoded when painted):
    {key: (seconds, longest call ms, longest frame gap ms, window's processes' peak MB)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import picture_fixtures as px
    import word_fixtures as wx

    def photo(width, height, quality):
        def write(path):
            with open(path, "wb") as f:
                f.write(wx.photo_jpeg(width, height, 3, quality=quality))
        return write

    def measure(window, path):
        script = {".jpg": PICTURE_WHILE_CALLING, ".html": FRAME_WHILE_CALLING}.get(os.path.splitext(path)[1], WORD_PICTURES_WHILE_CALLING)
        answer, peak = while_calling(window, script)
        tail = {FRAME_WHILE_CALLING: FRAME_TAIL_MS}.get(script, PICTURE_TAIL_MS)
        return (answer["shown"] - tail) / 1000, answer["longestCall"], answer["longestFrame"], peak
    cases = (("24", "IMG_24MP.jpg", photo(6000, 4000, 95)), ("50", "IMG_50MP.jpg", photo(8160, 6120, 70)),
             ("page", "旅行.html", px.write_travel_page()), ("page50", "照片 50MP.html", px.write_travel_page(1, 8160, 6120)),
             ("report", "照片.docx", wx.write_photo_report),
             ("word50", "照片 50MP.docx", lambda path: wx.write_pictures_docx(path, [wx.photo_jpeg(8160, 6120, 3, quality=70)])))
    return each_in_a_window(tv, "tovalen-bench-photos-", cases, measure)


def measure_page_limits(tv):
    """The engine's limits on the page against ordinary large files, in the real window: for each
    file, from the window's start until it is shown, the web process's peak memory (MB), the
    longest a trivial script waited for the page's thread (s), and whether the page was stopped.
    The limits are 3,072 MB for the web process and 10 s of patience after the engine reports the
    page as not answering (about 3 s): {key: (peak web MB, longest wait s, stopped)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import panel_window_test as pw
    import viewer_fixtures as fx
    import word_fixtures as wx

    shown = ("(() => { const t = document.querySelector('[data-tovalen-message-bar]')?.textContent ?? '';"
             " if (t.includes('已停止预览')) return 'stopped';"
             " return document.querySelector('[data-tovalen-overlay], [data-viewer-failure]') ? 'shown' : null; })()")

    def write_pdf(path):
        fx.write_pdf(path, [(595, 842, 0, fx.pdf_marker_x(n + 1)) for n in range(300)])

    def write_xlsx(path):
        fx.write_xlsx(path, {"Big": [[r * 1000 + c for c in range(10)] for r in range(20000)]})

    def measure(window, _path):
        pw.show_markup(window)
        longest, peak, outcome = 0.0, 0.0, None
        end = time.time() + 600
        while outcome is None and time.time() < end:
            asked = time.time()
            outcome = window.run(f"return {shown};")
            longest = max(longest, time.time() - asked)
            peak = max(peak, window.peak_memory_mb()["web"])
            time.sleep(0.1)
        return peak, longest, outcome == "stopped"
    cases = (("report", "报告.docx", wx.write_formatted_report), ("photos", "照片.docx", wx.write_photo_report),
             ("pdf", "300.pdf", write_pdf), ("xlsx", "表格.xlsx", write_xlsx))
    return each_in_a_window(tv, "tovalen-bench-limits-", cases, measure)


def measure_transfers(tv, reps):
    """A file's bytes from `read_file_bytes` into the page's array buffer, in the real window:
    {MiB: (median ms, longest frame gap in ms, window process peak growth in MB)}."""
    sys.path.insert(0, WINDOW_TESTS)
    import answer_window_test as at
    import window_session as ws
    display = ws.VirtualDisplay()
    folder = tempfile.mkdtemp(prefix="tovalen-bench-transfer-")
    found = {}
    try:
        for mib in (8, 64, 512):
            path = os.path.join(folder, f"{mib}.bin")
            bench_inputs.write_random_file(path, mib << 20)
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
            times, gaps, growth = [], [], []
            for _ in range(reps if mib < 512 else max(2, reps // 3)):
                window = ws.Window(display, binary=tv)
                try:
                    window.session.set_script_timeout(600)
                    before = window.peak_memory_mb()["window"]
                    got = window.run_async(at.READ_IN_PAGE, "invoke", "read_file_bytes", {"path": path})["ok"]
                    growth.append(window.peak_memory_mb()["window"] - before)
                    times.append(got["ms"])
                    gaps.append(got["longestFrameGapMs"])
                finally:
                    window.close()
            found[mib] = (statistics.median(times), max(gaps), max(growth))
            os.unlink(path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        display.stop()
    return found


def first_load_sizes(dist):
    """Bytes of what the window reads at start: the page document, the stylesheet and the entry
    script it names; each also gzip -9 compressed."""
    with open(os.path.join(dist, "index.html"), encoding="utf-8") as f:
        page = f.read()
    script = re.search(r'<script[^>]*src="([^"]+)"', page).group(1)
    style = re.search(r'<link[^>]*rel="stylesheet"[^>]*href="([^"]+)"', page).group(1)
    sizes = []
    for name in ("/index.html", style, script):
        with open(os.path.join(dist, name.lstrip("/")), "rb") as f:
            data = f.read()
        sizes.append((name, len(data), len(gzip.compress(data, 9))))
    return sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovalen", required=True)
    ap.add_argument("--desktop-bench", help="the desktop host's benchmark program (kv_set, read_file_bytes)")
    ap.add_argument("--quick", action="store_true")
    args = ap.parse_args()
    tv = os.path.abspath(args.tovalen)
    reps = 3 if args.quick else 7
    work = tempfile.mkdtemp(prefix="tovalen-bench-")
    rows = []

    def row(case, reference, subject_res, ref_res, target, faster=False):
        (st, srss), (rt, rrss) = subject_res, ref_res
        if faster:
            ratio = f"{rt / st:.1f}× faster" if st > 0 else "n/a"
        else:
            ratio = f"{st / rt:.2f}×" if rt > 0 else "n/a"
        rows.append(f"| {case} | {reference} | {fmt_time(st)} / {srss / 1024:.1f} MB | "
                     f"{fmt_time(rt)} / {rrss / 1024:.1f} MB | {ratio} | {target} |")

    try:
        print(f"generating inputs in {work} ...", file=sys.stderr)
        docx = os.path.join(work, "doc20k.docx")
        docx_b = os.path.join(work, "doc20k-b.docx")
        bench_inputs.write_docx(docx, 20000)
        bench_inputs.write_docx(docx_b, 20000, variant_every=10)
        xlsx = os.path.join(work, "cells200k.xlsx")
        bench_inputs.write_xlsx(xlsx, 20000, 10)
        # The same document and workbook at growing sizes, for the cost per unit at each.
        docx_sizes = {20000: docx}
        for paragraphs in (100000, 200000, 400000):
            docx_sizes[paragraphs] = os.path.join(work, f"doc{paragraphs // 1000}k.docx")
            bench_inputs.write_docx(docx_sizes[paragraphs], paragraphs)
        xlsx_sizes = {200000: xlsx}
        for sheet_rows in (200000, 400000):
            xlsx_sizes[sheet_rows * 10] = os.path.join(work, f"cells{sheet_rows // 100}k.xlsx")
            bench_inputs.write_xlsx(xlsx_sizes[sheet_rows * 10], sheet_rows, 10)
        photos = os.path.join(work, "photos.docx")
        bench_inputs.write_photo_docx(photos, 2000, 20, 1450 * 1024)
        pdf = os.path.join(work, "pages300.pdf")
        bench_inputs.write_pdf(pdf, 300)
        sha = sha256_file(docx)
        p200, p2000 = os.path.join(work, "p200.json"), os.path.join(work, "p2000.json")
        bench_inputs.write_patch(p200, sha, 200, 20000)
        bench_inputs.write_patch(p2000, sha, 2000, 20000)
        many = os.path.join(work, "entries20k.zip")
        bench_inputs.write_many_entries_zip(many, 20000)
        big = os.path.join(work, "files2000.zip")
        bench_inputs.write_large_files_zip(big, 2000, 100 * 1024)
        zeros = os.path.join(work, "zeros1g.zip")
        bench_inputs.write_zero_entry_zip(zeros, 1 << 30)

        print("measuring ...", file=sys.stderr)
        row("start-up: `tovalen formats --json`", "`true`",
            *measure_pair({"cmd": [tv, "formats", "--json"]}, {"cmd": ["true"]}, reps * 3), "≤ 10×")
        row("inspect 20,000-paragraph .docx", "`unzip -p` part \\| `sha256sum`",
            *measure_pair({"cmd": [tv, "inspect", docx, "--json"]},
                          {"cmd": f"unzip -p '{docx}' word/document.xml | sha256sum", "shell": True}, reps), "≤ 2×")
        if shutil.which("pandoc"):
            row("inspect 20,000-paragraph .docx", "pandoc to plain text",
                *measure_pair({"cmd": [tv, "inspect", docx, "--json"]},
                              {"cmd": ["pandoc", "-t", "plain", docx]}, reps), "≥ 10× faster", faster=True)
        python_docx_read = "import docx,sys\nn=sum(len(p.text) for p in docx.Document(sys.argv[1]).paragraphs)\n"
        row("inspect 20,000-paragraph .docx", "python3 python-docx",
            *measure_pair({"cmd": [tv, "inspect", docx, "--json"]},
                          {"cmd": ["/usr/bin/python3", "-c", python_docx_read, docx]}, max(3, reps // 2)),
            "≥ 10× faster", faster=True)
        if node_peers_ready():
            row("inspect 20,000-paragraph .docx", "mammoth (node) raw text",
                *measure_pair({"cmd": [tv, "inspect", docx, "--json"]},
                              {"cmd": ["node", os.path.join(PEERS, "mammoth_text.js"), docx]}, max(3, reps // 2)),
                "≥ 10× faster", faster=True)
            row("inspect 200,000-cell .xlsx", "SheetJS (node) read",
                *measure_pair({"cmd": [tv, "inspect", xlsx, "--json"]},
                              {"cmd": ["node", os.path.join(PEERS, "sheetjs_cells.js"), xlsx]}, max(3, reps // 2)),
                "≥ 10× faster", faster=True)
        else:
            print("node or bench/peers/node_modules missing: mammoth and SheetJS rows left out", file=sys.stderr)

        # Large inputs: the floor is the same bytes read and hashed by standard tools. Each size
        # gets a row; the cost per unit must stay flat (within 2× of the lowest of the series).
        large_reps = max(3, reps // 2)
        doc_part = ("word/document.xml",)
        cell_parts = ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml")
        series_rows(rows, tv, "paragraph", docx_sizes, doc_part, large_reps)
        series_rows(rows, tv, "cell", xlsx_sizes, cell_parts, large_reps)
        photo_mb = os.path.getsize(photos) / 1e6
        row(f"inspect {photo_mb:.0f} MB .docx holding 20 photos", "`sha256sum` of the file",
            *measure_pair({"cmd": [tv, "inspect", photos, "--json"]}, {"cmd": ["sha256sum", photos]}, reps), "≤ 1.3×")

        openpyxl_read = ("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
                         "n=sum(1 for ws in wb for r in ws.iter_rows(values_only=True) for v in r)\n")
        row("inspect 200,000-cell .xlsx", "python3 openpyxl read-only",
            *measure_pair({"cmd": [tv, "inspect", xlsx, "--json"]},
                          {"cmd": ["/usr/bin/python3", "-c", openpyxl_read, xlsx]}, max(3, reps // 2)),
            "≥ 10× faster", faster=True)
        row("inspect 300-page PDF", "`pdftotext`",
            *measure_pair({"cmd": [tv, "inspect", pdf, "--json"]},
                          {"cmd": ["pdftotext", pdf, "-"]}, reps), "≤ 1.2×")
        row("diff of two 20,000-paragraph .docx", "two inspects",
            *measure_pair({"cmd": [tv, "diff", docx, docx_b, "--json"]},
                          {"cmd": f"'{tv}' inspect '{docx}' --json >/dev/null && '{tv}' inspect '{docx_b}' --json",
                           "shell": True}, reps), "≤ 1.2×")
        out = os.path.join(work, "applied.docx")

        def clear_out():
            if os.path.exists(out):
                os.remove(out)
        row("apply 2,000 replacements", "200 replacements",
            *measure_pair({"cmd": [tv, "apply", docx, p2000, out, "--json"]},
                          {"cmd": [tv, "apply", docx, p200, out, "--json"]}, reps, prepare=clear_out), "≤ 5×")
        row("archive list 20,000 entries", "`unzip -l`",
            *measure_pair({"cmd": [tv, "archive", "list", many, "--json"]}, {"cmd": ["unzip", "-l", many]}, reps),
            "≤ 1.5×")
        dest_t, dest_u = os.path.join(work, "x-tovalen"), os.path.join(work, "x-unzip")

        def clear_dests():
            for d in (dest_t, dest_u):
                shutil.rmtree(d, ignore_errors=True)
                os.makedirs(d)
        row("extract 2,000 × 100 KB", "`unzip -q -o`",
            *measure_pair({"cmd": [tv, "archive", "extract", big, dest_t, "--json"]},
                          {"cmd": ["unzip", "-q", "-o", big, "-d", dest_u]}, max(3, reps // 2),
                          prepare=clear_dests), "≤ 1.3×")
        clear_dests()
        zt, zrss = run_timed([tv, "archive", "extract", zeros, dest_t, "--json"])
        rows.append(f"| extract one 1 GB entry | peak memory | {fmt_time(zt)} / {zrss / 1024:.1f} MB | — | "
                    f"{zrss / 1024:.1f} MB | < 64 MB |")
        if args.desktop_bench:
            # Both timed inside one process per case (the commands run inside the window's
            # process); the references are the same work done by a standard tool.
            desk = os.path.abspath(args.desktop_bench)
            store_dir = os.path.join(work, "kv-store")
            os.makedirs(store_dir)
            kv = run_in_process([desk, "kv-set", store_dir, str(reps * 5)])
            store_file = os.path.join(store_dir, "annotations.json")
            store_mb = os.path.getsize(store_file) / 1e6
            dd = median_run(f"dd if='{store_file}' of='{work}/dd-copy' bs=4M conv=fsync status=none", reps * 3, shell=True)
            row(f"`kv_set`, 1,000 documents ({store_mb:.1f} MB of JSON), with fsync", "`dd conv=fsync` of the file",
                kv, dd, "< 30 ms")
            big_file = os.path.join(work, "big100m.bin")
            bench_inputs.write_random_file(big_file, 100 * 1000 * 1000)
            subprocess.run(["cat", big_file], stdout=subprocess.DEVNULL, check=True)  # into the page cache
            rb = run_in_process([desk, "read-file-bytes", big_file, str(reps * 3)])
            cat = median_run(f"cat '{big_file}' > /dev/null", reps * 3, shell=True)
            row(f"`read_file_bytes` 100 MB from the page cache, in the host alone, without the delivery to the "
                f"page ({100e6 / rb[0] / 1e9:.1f} GB/s)",
                "`cat file > /dev/null`", rb, cat, "≥ 1 GB/s, ≤ 1.5×")

        print("measuring the desktop window ...", file=sys.stderr)
        desktop, bare = measure_desktop_start(tv, max(5, reps))
        rows.append(f"| desktop start to \"App mounted\" (Xvfb, WebDriver) | MiniBrowser session (bare WebKit "
                    f"window) | {fmt_time(desktop)} | {fmt_time(bare)} | {desktop / bare:.2f}× | ≤ 1 s |")
        text_ms, image_ms, switch_ms = measure_first_views(tv, max(3, reps // 2))
        rows.append(f"| first view of a 200,000-line text file, after its bytes arrived | — | {text_ms:.0f} ms | — "
                    f"| {text_ms:.0f} ms | < 500 ms |")
        rows.append(f"| first view of a 4000 × 3000 PNG, after its bytes arrived | — | {image_ms:.0f} ms | — "
                    f"| {image_ms:.0f} ms | < 500 ms |")
        rows.append(f"| switch among 500 units of the unit strip (click to layout) | — | {switch_ms:.1f} ms | — "
                    f"| {switch_ms:.1f} ms | < 16 ms |")
        print("measuring file bytes into the page ...", file=sys.stderr)
        for mib, (ms, gap, growth) in measure_transfers(tv, max(3, reps // 2)).items():
            rows.append(f"| `read_file_bytes` {mib} MiB into the page's array buffer (window) | — | {ms:.0f} ms "
                        f"({mib * 1.048576 / ms * 1000:.0f} MB/s), longest frame gap {gap:.0f} ms, window process "
                        f"+{growth:.0f} MB | — | — | 64 MiB ≤ 0.5 s; gaps ≤ 250 ms; ≤ file + 64 MiB |")
        print("measuring local files into the page ...", file=sys.stderr)
        for case, (ms, rate, gap, call, window_cpu, web_cpu) in asset_scheme.measure_asset_scheme(
                tv, WINDOW_TESTS, max(3, reps // 2)).items():
            rows.append(f"| a {case} picture from the local-file origin into an image of the page (window) | — | "
                        f"{ms:.0f} ms ({rate:.0f} MB/s), longest frame gap {gap:.0f} ms, a call answered within "
                        f"{call:.0f} ms, CPU {window_cpu:.2f} s window + {web_cpu:.2f} s web process | — | — | "
                        f"the rate of `read_file_bytes`; gaps ≤ 250 ms; calls ≤ 2 s |")
        print("measuring the viewers in the window ...", file=sys.stderr)
        shown = measure_viewers(tv)
        for key, case, target in (
                ("pdf", "PDF of 300 pages: first page drawn after its bytes arrive", "≤ 1 s"),
                ("switch", "PDF page switch (median of 10)", "≤ 200 ms"),
                ("docx", "Word of 2,000 paragraphs: converted and shown", "≤ 2 s"),
                ("xlsx", "Excel of 200,000 cells (20,000 × 10): first screen of its first sheet (500 rows) shown", "≤ 3 s"),
                ("xlsx_wide", "Excel of 200,000 cells (500 × 400): first screen of its first 40 columns (20,000 cells) shown", "—")):
            rows.append(f"| {case} (window) | — | {shown[key]:.0f} ms | — | — | {target} |")
        print("measuring Word documents and pictures in the window ...", file=sys.stderr)
        previews = measure_word_previews(tv)
        for key, case in (
                ("report", "Word of 3,600 formatted paragraphs (200 pages)"),
                ("manual", "Word manual of 195 pages"),
                ("photos", "Word report of 36 photographs, 37 MB"),
                ("giant_pictures", "Word file of four 20000 × 20000 pictures"),
                ("giant_png", "PNG of 20000 × 20000 (1.2 MB) in the picture viewer")):
            seconds, peak, what = previews[key]
            rows.append(f"| {case}: start to shown ({what}), window's processes' peak (window) | — | {seconds:.1f} s / "
                        f"{peak:.0f} MB | — | — | ≤ 1.5 GB |")
        print("measuring long Word documents shown whole in the window ...", file=sys.stderr)
        wholes = measure_word_whole(tv, max(3, reps // 2))
        for key, case in (("report", "Word of 3,600 formatted paragraphs (200 pages)"),
                          ("bid", "Word bid document of 500 pages (tables, 50 pictures)"),
                          ("handbook", "Word handbook of 872 pages"),
                          ("table", "Word table of 5,000 rows × 6 cells (Table Grid)")):
            converter, shown, call, frame, peak, what, first, (slow, calls) = wholes[key]
            rows.append(f"| {case}: bytes in to its first screen (window) | — | {first * 1000:.0f} ms | — | — | ≤ 3 s |")
            ratio = f"{shown / converter:.2f}×" if converter > 0 else "n/a"
            rows.append(f"| {case}: bytes in to shown {what} (window) | mammoth (node) convertToHtml | {shown * 1000:.0f} ms | "
                        f"{converter * 1000:.0f} ms | {ratio} | ≤ 1.5× |")
            rows.append(f"| {case}: longest trivial call / frame gap while it comes in, calls over 100 ms (window) | — | {call:.0f} ms / "
                        f"{frame:.0f} ms, {slow} of {calls} | — | — | ≤ 100 ms |")
            rows.append(f"| {case}: window's processes' peak (window) | — | {peak:.0f} MB | — | — | ≤ 1 GB |")
        print("measuring large texts in the window ...", file=sys.stderr)
        texts = measure_large_texts(tv)
        for key, case in (("20", "text of 20 MiB in long lines: bytes in to shown from its snapshot"),
                          ("100", "text of 100 MiB in long lines: bytes in to shown from its snapshot"),
                          ("pdf", "PDF of 12,000 pages sharing one text stream (1.9 MB): bytes in to its snapshot merged")):
            seconds, call, frame, peak = texts[key]
            rows.append(f"| {case}, longest trivial call / frame gap meanwhile, window's processes' peak (window) | — | "
                        f"{seconds:.1f} s / {call:.0f} ms / {frame:.0f} ms / {peak:.0f} MB | — | — | calls and gaps ≤ 100 ms |")
        print("measuring a large model in the window ...", file=sys.stderr)
        models = measure_models(tv)
        for key, case in (("scan", "OBJ scan of 700 × 700 vertices (30 MB, 977,202 triangles)"),
                          ("glb", "textured GLB scan of 700 × 700 vertices (27 MB, 977,202 triangles)")):
            seconds, call, frame, peak, what = models[key]
            rows.append(f"| {case}: bytes in to {what}, longest trivial call / frame gap meanwhile, window's processes' peak "
                        f"(window) | — | {seconds:.1f} s / {call:.0f} ms / {frame:.0f} ms / {peak:.0f} MB | — | — | calls and gaps ≤ 100 ms |")
        print("measuring photos in the window ...", file=sys.stderr)
        photos = measure_photos(tv)
        for key, case in (("24", "JPEG of 24 MP (6000 × 4000) in the picture viewer"),
                          ("50", "phone photo of 50 MP (8160 × 6120) in the picture viewer"),
                          ("page", "saved page of 12 photos of 12 MP (to its frame, calls and gaps for 15 s more)"),
                          ("page50", "saved page of one 50 MP phone photo (to its frame, calls and gaps for 15 s more)"),
                          ("report", "Word report of 36 photographs, 37 MB"),
                          ("word50", "Word document of one phone photo of 50 MP (8160 × 6120)")):
            seconds, call, frame, peak = photos[key]
            rows.append(f"| {case}: bytes in to shown, longest trivial call / frame gap, window's processes' peak (window) | — | "
                        f"{seconds:.1f} s / {call:.0f} ms / {frame:.0f} ms / {peak:.0f} MB | — | — | calls and gaps ≤ 100 ms |")
        print("measuring the hostile rows under the stall probe ...", file=sys.stderr)
        for name, (outcome_s, stall_s, answer_s) in hostile_stalls.measure_hostile_stalls(tv, WINDOW_TESTS).items():
            rows.append(f"| hostile file {name}: opened to its outcome, longest stall of the page's thread, next file "
                        f"shown after (window) | — | {outcome_s:.1f} s / {stall_s * 1000:.0f} ms / {answer_s:.1f} s | — | — | "
                        f"stall ≤ 100 ms; next file ≤ 2 s |")
        print("measuring saved pages with fonts of several sizes ...", file=sys.stderr)
        for size, (state, stall_s) in hostile_stalls.measure_font_stalls(tv, WINDOW_TESTS).items():
            rows.append(f"| saved page using a {size} MiB font of its folder: the font's state, longest stall of the page's "
                        f"thread (window) | — | {state} / {stall_s * 1000:.0f} ms | — | — | "
                        f"loaded up to 24 MiB, else left out; stall ≤ 2 s |")
        print("measuring the watchdog against the bench set beside four busy processes ...", file=sys.stderr)
        for key, (outcome, seconds, peak) in watchdog_under_load.measure_watchdog_under_load(tv, WINDOW_TESTS).items():
            rows.append(f"| {key}: opened beside {watchdog_under_load.BUSY_PROCESSES} CPU-bound processes: outcome, start to "
                        f"outcome, window's processes' peak (window) | — | {outcome} / {seconds:.1f} s / {peak:.0f} MB | — | — | "
                        f"shown, never stopped; ≤ 1.5 GB |")
        print("measuring ordinary large files against the page's limits ...", file=sys.stderr)
        limits = measure_page_limits(tv)
        for key, case in (
                ("report", "Word of 3,600 formatted paragraphs (200 pages)"),
                ("photos", "Word report of 36 photographs, 37 MB"),
                ("pdf", "PDF of 300 pages"),
                ("xlsx", "Excel of 200,000 cells (20,000 × 10)")):
            peak, longest, stopped = limits[key]
            rows.append(f"| {case}: web process's peak, longest wait for the page's thread, page stopped (window) | — | "
                        f"{peak:.0f} MB / {longest:.1f} s / {'stopped' if stopped else 'not stopped'} | — | — | "
                        f"≤ 1.5 GB (limit 1.25 GiB) / ≤ 3 s (ended after about 13 s) / not stopped |")
        dist = os.path.join(os.path.dirname(tv), "apps", "tovalen-desktop", "host", "webview", "dist")
        loads = first_load_sizes(dist)
        listed = " + ".join(f"{os.path.basename(n)} {b / 1024:.1f} KB (gzip {g / 1024:.1f} KB)" for n, b, g in loads)
        entry = loads[2][1]
        rows.append(f"| first load: page, stylesheet, entry script | — | {listed} | — | "
                    f"entry {entry / 1024:.1f} KB | entry script ≤ 400 KB |")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("| case | reference | tovalen (median / peak RSS) | reference (median / peak RSS) | ratio | target |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print(r)


if __name__ == "__main__":
    main()
