#!/usr/bin/python3
"""Inspections in the real window. A PDF's: the program it is parsed in holds nothing of the
window (no descriptor, no environment variable, no second copy of the bytes) and runs confined,
and a PDF whose parse takes minutes neither holds up the file opened after it nor goes on once
the user has left it. Large texts opened one after another: those left are given up, so that
the file the user is on answers about as fast as alone, and the window's memory stays near what
one inspection takes; a large log left while its read stalls on a share holds up neither the
next file nor any memory.

Run by ctest:  python3 inspection_window_test.py InspectionTests
               python3 inspection_window_test.py InspectionBoundTests
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_window_test import record_timing, wait_until  # noqa: E402
from stalling_share import StallingShare  # noqa: E402
from window_session import Pauses, Window, module_display, waited  # noqa: E402

READER = "tovalen-pdf-rea"  # the reader program's name as /proc gives it (15 characters)
# A left PDF's reader is ended within this (a bound of the wait, grown on a busy machine).
READER_END_S = 10

display = None


setUpModule, tearDownModule = module_display(__name__)


def write_slow_pdf(path):
    """A small PDF whose second page takes the parser minutes to read (forms drawing forms,
    10^8 path operators in all); its first page, the one the viewer draws, is plain text."""
    def stream(body, extra=b""):
        return b"<< /Length %d %s>>\nstream\n" % (len(body), extra) + body + b"\nendstream"
    form = b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> /Contents 5 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 7 0 R >> >> /Contents 8 0 R >>",
        5: stream(b"BT /F1 24 Tf 72 720 Td (A slow file) Tj ET"),
        6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        7: stream(b"/X Do\n" * 100, form + b"/Resources << /XObject << /X 9 0 R >> >> "),
        8: stream(b"/X Do\n" * 100),
        9: stream(b"/X Do\n" * 100, form + b"/Resources << /XObject << /X 10 0 R >> >> "),
        10: stream(b"0 0 m 1 1 l S\n" * 100, form),
    }
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 11\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, 11))
    out += b"trailer\n<< /Size 11 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    with open(path, "wb") as f:
        f.write(out)


def children_named(pid, name):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index(b"(") + 1:stat.rindex(b")")].decode(errors="replace")
        state, parent = stat[stat.rindex(b")") + 2:].split()[:2]
        if int(parent) == pid and comm == name and state != b"Z":
            found.append(int(entry))
    return found


def wait_for(condition, timeout, what):
    end = time.time() + waited(timeout)
    pause = Pauses()
    while True:
        value = condition()
        if value:
            return value
        if time.time() > end:
            raise AssertionError(f"timed out: {what}")
        pause()


def descriptors(pid):
    held = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            held[int(fd)] = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            pass
    return held


class InspectionTests(unittest.TestCase):

    def test_a_slow_pdf_holds_nothing_of_the_window_and_is_ended_when_the_user_opens_another_file(self):
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-inspection-"))
        slow = os.path.join(folder, "slow.pdf")
        write_slow_pdf(slow)
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("一\n\n二\n\n三")  # 13 bytes, three blocks
        try:
            with Window(display, args=[slow], dialog_script=[{"dialog": "open", "answer": notes}]) as w:
                window = w.processes()["window"]
                [reader] = wait_for(lambda: children_named(window, READER), 60, "the PDF's reader program")
                # The window holds its display connection, its web processes' sockets, its
                # stores' files…; the reader holds its input, /dev/null twice and its answer pipe.
                held = wait_for(lambda: (lambda h: h if len(h) == 4 else None)(descriptors(reader)), 10,
                                f"the reader down to its own descriptors: {descriptors(reader)}")
                self.assertTrue(held[0].startswith("/memfd:"), held)
                self.assertEqual((held[1], held[2]), ("/dev/null", "/dev/null"))
                self.assertTrue(held[3].startswith("pipe:"), held)
                self.assertGreater(len(descriptors(window)), 4)
                # Its input is the window's own sealed memory file: the bytes are held once.
                reader_input = os.stat(f"/proc/{reader}/fd/0")
                window_files = {(s.st_dev, s.st_ino) for s in (os.stat(f"/proc/{window}/fd/{fd}")
                                for fd, target in descriptors(window).items() if target.startswith("/memfd:"))}
                self.assertIn((reader_input.st_dev, reader_input.st_ino), window_files)
                # None of the window's environment, no new privileges, and a filter, in place
                # before it parses.
                with open(f"/proc/{reader}/environ", "rb") as f:
                    names = {entry.split(b"=")[0] for entry in f.read().split(b"\0") if entry}
                self.assertEqual(names - {b"ASAN_OPTIONS", b"UBSAN_OPTIONS", b"LSAN_OPTIONS"}, {b"TOVALEN_LIMITED_CHILD"})
                status = wait_for(lambda: (lambda s: s if "Seccomp:\t2" in s else None)(
                    open(f"/proc/{reader}/status", encoding="utf-8").read()), 10, "the reader's filter")
                self.assertIn("NoNewPrivs:\t1", status)
                time.sleep(1.5)  # the user looks at the PDF for a moment

                started = time.time()
                w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()
                wait_until(w, "document.querySelector('[data-tovalen-source]').textContent === arguments[0]", notes)
                # The strip of blocks shows once the text's snapshot has come.
                wait_until(w, "document.querySelector('[data-unit-id=\"document:3\"]')", timeout=60)
                answered = time.time() - started
                record_timing("text snapshot after leaving a slow PDF (s)", round(answered, 2))
                w.screenshot("inspection-after-slow-pdf.png")
                wait_for(lambda: not children_named(window, READER), READER_END_S, "the left PDF's reader ended")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


LARGE_TEXT_MB = 64
LARGE_TEXTS = 5
OPEN_APART_S = 1.2


def write_large_text(path, marker):
    """About LARGE_TEXT_MB MiB of text in blocks of twenty lines; the first block's heading is
    `marker`, which the first unit's label shows once the file's snapshot has come."""
    line = ("一段很长的文字 " * 8 + "text that fills the file\n").encode("utf-8")
    block = line * 20 + b"\n"
    count = (LARGE_TEXT_MB << 20) // len(block)
    with open(path, "wb") as f:
        f.write(f"# {marker}\n".encode("utf-8"))
        for _ in range(count // 64):
            f.write(block * 64)


def open_file(w):
    wait_until(w, "[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '打开文件…')")
    w.session.find_element("xpath", "//button[normalize-space(text())='打开文件…']").click()


def wait_for_snapshot(w, marker, timeout):
    wait_until(w, "document.querySelector('[data-unit-id=\"document:1\"]')?.title.endsWith(arguments[0])", marker,
               timeout=timeout)


class InspectionBoundTests(unittest.TestCase):

    def test_large_texts_opened_a_second_apart_leave_the_file_the_user_is_on_as_fast_as_alone(self):
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-inspection-"))
        files = []
        for k in range(LARGE_TEXTS):
            files.append((os.path.join(folder, f"large-{k}.txt"), f"第 {k} 个大文件"))
            write_large_text(*files[-1])
        try:
            script = [{"dialog": "open", "answer": path} for path, _ in files]
            # A sanitized build keeps freed blocks aside (its quarantine, 256 MiB) instead of
            # reusing them: without it, the figures are the program's own memory.
            sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0", "quarantine_size_mb=0"]))
            with Window(display, dialog_script=script, env={"ASAN_OPTIONS": sanitizer}) as w:
                idle_memory = w.peak_memory_mb()["window"]
                # The first file alone: how fast the window answers it, and what it holds meanwhile.
                started = time.time()
                open_file(w)
                wait_for_snapshot(w, files[0][1], 120)
                alone = time.time() - started
                alone_memory = w.peak_memory_mb()["window"]
                # The others a second apart, the user staying on the last one.
                for _ in files[1:-1]:
                    open_file(w)
                    time.sleep(OPEN_APART_S)
                started = time.time()
                open_file(w)
                wait_for_snapshot(w, files[-1][1], 120)
                last = time.time() - started
                memory = w.peak_memory_mb()["window"]
                w.screenshot("inspection-large-texts.png")
            record_timing(f"{LARGE_TEXT_MB} MiB text snapshot alone (s)", round(alone, 2))
            record_timing(f"{LARGE_TEXT_MB} MiB text snapshot after {LARGE_TEXTS - 1} others a second apart (s)",
                          round(last, 2))
            record_timing("window peak memory, before any file (MiB)", round(idle_memory))
            record_timing(f"window peak memory, one {LARGE_TEXT_MB} MiB text (MiB)", round(alone_memory))
            record_timing(f"window peak memory, {LARGE_TEXTS} {LARGE_TEXT_MB} MiB texts a second apart (MiB)",
                          round(memory))
            # Those left are given up at once, and never more than the bound runs: the window holds
            # less than one inspection more than alone (the others running to their end beside it
            # held three more). How fast the last file answers beside the first is bench/run's.
            self.assertLess(memory - alone_memory, alone_memory - idle_memory)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_a_large_log_left_in_a_stalled_read_holds_up_neither_the_next_file_nor_its_memory(self):
        why_not = StallingShare.missing()
        if why_not:
            self.skipTest(why_not)
        folder = os.path.realpath(tempfile.mkdtemp(prefix="tovalen-inspection-"))
        share_folder = os.path.join(folder, "share")
        os.makedirs(share_folder)
        # A log that does not fit beside the next file in the bound on inspections (512 MiB
        # together); its bytes are never read in the test, so it holds no disk.
        with open(os.path.join(share_folder, "stall-large.log"), "wb") as f:
            f.truncate(STALLED_LOG_MB << 20)
        local = (os.path.join(folder, "local.log"), "本地的日志")
        write_large_text(*local)
        sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0", "quarantine_size_mb=0"]))
        # Every read of the log waits far longer than the test does.
        share = StallingShare(share_folder, 600).__enter__()
        try:
            stalled = os.path.join(share.mount, "stall-large.log")
            w = Window(display, dialog_script=[{"dialog": "open", "answer": path} for path in (stalled, local[0])],
                       env={"ASAN_OPTIONS": sanitizer})
            try:
                window = w.processes()["window"]
                idle = resident_mb(window)
                open_file(w)
                # The inspection and the viewer both read the log (or wait to open it behind
                # the other's read); the user waits a moment, then opens the file beside it.
                wait_for(lambda: share.stalled_reads()[0] >= 1, 60, "a stalled read of the log")
                time.sleep(2)
                started = time.time()
                open_file(w)
                wait_for_snapshot(w, local[1], 180)
                answered = time.time() - started
                # The snapshot came while the log's reads were still waiting, not after them.
                self.assertEqual(share.stalled_reads()[1], 0)
                held = resident_mb(window) - idle
                w.screenshot("inspection-after-stalled-log.png")
            finally:
                # The stalled reads end (failed) with the share, so that the window can close.
                share.__exit__()
                w.close()
            record_timing(f"{LARGE_TEXT_MB} MiB text snapshot after leaving a {STALLED_LOG_MB} MiB log in a stalled "
                          "read (s)", round(answered, 2))
            record_timing("window memory held after leaving the stalled log (MiB)", round(held))
            # Nothing of the log's buffer is held: what stays is less than half of it.
            self.assertLess(held, STALLED_LOG_MB / 2)
        finally:
            if share.process.poll() is None:
                share.__exit__()
            shutil.rmtree(folder, ignore_errors=True)


STALLED_LOG_MB = 480


def resident_mb(pid):
    """The resident memory of process `pid` now, in MiB."""
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise AssertionError(f"no VmRSS for {pid}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
