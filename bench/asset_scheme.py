"""The local-file origin in the real window: pictures of 32 MiB and 60 MB from a file into an
image of the page, as a previewed page loads them, with the longest gap between two frames
meanwhile, the window's answer to a trivial call while it streams, and the CPU time the window
and web processes spent."""
import os
import secrets
import statistics
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

# The time from setting an image's source to its load (or error), the longest frame gap
# meanwhile, and how long a trivial call of the window took while the image was streaming.
LOAD_IN_PAGE = """
const url = args[0];
let last = performance.now(), longest = 0, running = true;
const frame = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now;
                      if (running) requestAnimationFrame(frame); };
requestAnimationFrame(frame);
const started = performance.now();
const image = new Image();
const loaded = new Promise((resolve) => { image.onload = () => resolve(true); image.onerror = () => resolve(false); });
image.src = url;
await new Promise((r) => setTimeout(r, 50));
const called = performance.now();
await window.__tovalenBridge.invoke("tovalen_actions");
const callMs = performance.now() - called;
const ok = await loaded;
const ms = performance.now() - started;
running = false;
return {ok, ms, callMs, width: image.naturalWidth, longestFrameGapMs: Math.max(longest, performance.now() - last)};
"""


def write_noise_png(path, size):
    """A valid PNG of about `size` bytes of noise, stored without compression."""
    width = 2048
    height = max(1, size // (3 * width + 1))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    row = os.urandom(3 * width)
    raw = b"".join(b"\x00" + row for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b""))


def preview_address(path):
    """The address a preview gives a file: a fresh preview, then the path segment by segment."""
    segments = "/".join(urllib.parse.quote(s, safe="-_.!~*'()") for s in path.split("/")[1:])
    return f"asset://localhost/p{secrets.token_hex(8)}/{segments}"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_asset_scheme(tovalen, window_tests, reps):
    """{case: (median ms, MB/s, longest frame gap ms, longest call ms, window CPU s, web CPU s)}."""
    sys.path.insert(0, window_tests)
    import window_session as ws

    folder = tempfile.mkdtemp(prefix="tovalen-bench-asset-")
    display = ws.VirtualDisplay()
    found = {}
    try:
        for case, size in (("32 MiB", 32 << 20), ("60 MB", 60_000_000)):
            path = os.path.join(folder, f"{size}.png")
            write_noise_png(path, size)
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
            times, gaps, calls, window_cpu, web_cpu = [], [], [], [], []
            for _ in range(reps):
                window = ws.Window(display, binary=tovalen)
                try:
                    window.session.set_script_timeout(600)
                    pids = window.processes()
                    before = {pid: cpu_seconds(pid) for pid in [pids["window"]] + pids["web"]}
                    got = window.run_async(LOAD_IN_PAGE, preview_address(path))["ok"]
                    if not got["ok"]:
                        raise RuntimeError(f"the {case} picture did not load: {got}")
                    window_cpu.append(cpu_seconds(pids["window"]) - before[pids["window"]])
                    web_cpu.append(sum(cpu_seconds(pid) - before[pid] for pid in pids["web"]))
                    times.append(got["ms"])
                    gaps.append(got["longestFrameGapMs"])
                    calls.append(got["callMs"])
                finally:
                    window.close()
            ms = statistics.median(times)
            found[case] = (ms, os.path.getsize(path) / 1e6 / (ms / 1000), max(gaps), max(calls),
                           statistics.median(window_cpu), statistics.median(web_cpu))
            os.unlink(path)
    finally:
        display.stop()
        os.rmdir(folder)
    return found
