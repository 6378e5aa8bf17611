"""The hostile rows that are opened under the stall probe, in a window of the release build: the
longest the page's thread went without answering while each file was opened and shown, and the
seconds the window then took to open another file. The window tests record the same figures
for the sanitizer build but hold them to nothing: how fast a machine ran is measured here. And
the longest stall while a saved page takes in a font of its folder, for fonts of several sizes:
the figures the bound on a font served to a preview was chosen by."""
import os
import shutil
import sys
import tempfile
import time
import unittest


def measure_hostile_stalls(tv, window_tests):
    """{row name: (seconds to the row's outcome, longest stall s, seconds to open the next file)}."""
    sys.path.insert(0, window_tests)
    os.environ["TOVALEN_BINARY"] = tv
    import hostile_window_test as hw
    import panel_window_test as pw
    import window_session as ws

    checks = unittest.TestCase()  # the rows' outcomes assert through a test case
    folder = tempfile.mkdtemp(prefix="tovalen-bench-hostile-")
    after = os.path.join(folder, "之后 after.txt")
    with open(after, "w", encoding="utf-8") as f:
        f.write(hw.AFTER_TEXT + "\n")
    display = ws.VirtualDisplay()
    found = {}
    try:
        for row in (r for r in hw.HOSTILE if r.probed):
            path = os.path.join(folder, row.name)
            row.write(path)
            w = ws.Window(display, binary=tv, dialog_script=[{"dialog": "open", "answer": path},
                                                             {"dialog": "open", "answer": after}])
            try:
                if row.workspace == "agent":
                    pw.show_markup(w)
                w.run(hw.STALL_PROBE)
                started = time.time()
                hw.open_by_dialog(w)
                row.outcome(checks, w)
                outcome_s = time.time() - started
                found[row.name] = (outcome_s, hw.longest_stall_s(w), hw.open_another_file(w, after))
            finally:
                w.close()
                os.unlink(path)
    finally:
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return found


# Saved pages whose folder holds the font they use, of these sizes (MiB): ordinary CJK web fonts
# (10–20 MB) and fonts past them.
FONT_SIZES_MIB = (10, 20, 30, 40, 60)


def measure_font_stalls(tv, window_tests, sizes=FONT_SIZES_MIB):
    """{font size MiB: (the font's state in the page, "loaded" or "error"; longest stall s of the
    page's thread from the page's opening until its font has loaded or failed)}."""
    sys.path.insert(0, window_tests)
    os.environ["TOVALEN_BINARY"] = tv
    import hostile_window_test as hw
    import preview_hostile as ph
    import window_session as ws

    folder = tempfile.mkdtemp(prefix="tovalen-bench-fonts-")
    display = ws.VirtualDisplay()
    found = {}
    try:
        for size in sizes:
            path = os.path.join(folder, f"saved-{size}.html")
            ph.write_saved_page_with_font(size << 20)(path)
            w = ws.Window(display, binary=tv, dialog_script=[{"dialog": "open", "answer": path}])
            try:
                w.run(hw.STALL_PROBE)
                hw.open_by_dialog(w)
                state = ph.font_state(w)
                time.sleep(1)  # a stall that began as the font settled ends within the probe's figure
                found[size] = (state, hw.longest_stall_s(w))
            finally:
                w.close()
    finally:
        display.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return found


if __name__ == "__main__":
    # python3 bench/hostile_stalls.py <tovalen binary>: the font figures alone.
    here = os.path.dirname(os.path.abspath(__file__))
    tests = os.path.join(os.path.dirname(here), "apps", "tovalen-desktop", "host", "webview", "tests")
    for size, (state, stall) in measure_font_stalls(sys.argv[1], tests).items():
        print(f"{size} MiB font: {state}, longest stall {stall * 1000:.0f} ms")
