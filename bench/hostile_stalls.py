"""The hostile rows that are opened under the stall probe, in a window of the release build: the
longest the page's thread went without answering while each file was opened and shown, and the
seconds the window then took to open another file. The window tests record the same figures
for the sanitizer build but hold them to nothing: how fast a machine ran is measured here."""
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
