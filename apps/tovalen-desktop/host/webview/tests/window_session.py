"""Test support: the tovalen window under Xvfb, driven through WebKit's WebDriver.

Each Window is one start of the program as WebKitWebDriver starts it (TOVALEN_AUTOMATION=1,
the arguments handed over verbatim) with one WebDriver session. The program's XDG folders
point into a temporary folder of the test, so that nothing lands in the user's home.
"""
import concurrent.futures
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options

TOVALEN = os.environ.get("TOVALEN_BINARY", "")
X_WINDOW_TOOL = os.environ.get("X_WINDOW_TOOL", "")
ARTIFACTS = os.environ.get("TOVALEN_TEST_ARTIFACTS") or tempfile.gettempdir()
WEBDRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"
TITLE = "Tovalen 1.2 —— 万能文档预览标记层"
APP_MOUNTED = "App mounted"


def patience():
    """How many times longer than on an idle machine of eight cores a wait here may take. A
    wait's bound only ends a test that would otherwise hang, so it grows with a machine that has
    fewer cores or more work than that: CI may run on two cores beside other work. Set
    TOVALEN_TEST_PATIENCE to fix it."""
    given = os.environ.get("TOVALEN_TEST_PATIENCE")
    if given:
        return max(1.0, float(given))
    cores = max(1, len(os.sched_getaffinity(0)))
    busy = os.getloadavg()[0] / cores
    return min(12.0, max(1.0, 8 / cores) * min(3.0, max(1.0, busy)))


def waited(seconds):
    """`seconds`, the bound of a wait on an idle machine, as long as this machine may need."""
    return seconds * patience()


class Pauses:
    """The pauses of a loop that polls the page until something happens. Each poll is a WebDriver
    round trip that costs the window's processes some 8 ms of CPU and takes the page's thread, so
    polling every 20 ms took a third of a core from the very work it waited for, which counts on
    two cores. The first polls come quickly, later ones at most every quarter of a second."""

    def __init__(self, first=0.02, longest=0.25):
        self.next = first
        self.longest = longest

    def __call__(self):
        time.sleep(self.next)
        self.next = min(self.longest, self.next * 1.5)


class VirtualDisplay:
    """One Xvfb server; it picks a free display number itself, so parallel tests never clash."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def module_display(module_name):
    """setUpModule and tearDownModule for a test module whose windows share one virtual display,
    kept as the module's `display`."""
    module = sys.modules[module_name]

    def set_up():
        module.display = VirtualDisplay()

    def tear_down():
        module.display.stop()

    return set_up, tear_down


# How many times a window is started when a port picked for it is taken before it is used, and
# what the program's automation server writes then.
START_ATTEMPTS = 3
INSPECTOR_PORT_TAKEN = b"Failed to start remote inspector server"


class PortTaken(Exception):
    """A port picked free was taken by another program before the window's used it."""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def program_environment(display, home, extra=None):
    env = dict(os.environ)
    env.update({
        # Many windows run side by side here: a page held by an ordinary large file on a busy
        # machine is not taken for a hung one (the tests of that case set their own patience).
        "TOVALEN_PAGE_PATIENCE_SECONDS": "120",
        "DISPLAY": display.name,
        "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1",
        "GTK_A11Y": "none",
    })
    env.pop("WAYLAND_DISPLAY", None)
    # In sanitizer builds: LeakSanitizer cannot stop the toolkit's threads at exit (its tracer
    # crashes), so the window's processes are checked for memory errors but not for leaks.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    env.update(extra or {})
    return env


class Window:
    """`started` is the wall time just before the session was asked for (which starts the
    program), `mounted_at` the wall time of the page's "App mounted" mark."""

    def __init__(self, display, args=(), dialog_script=None, env=None, binary=None, home=None):
        # A home given by the caller outlives the window: the next start finds its stores there.
        self.keep_home = home is not None
        self.home = home or tempfile.mkdtemp(prefix="tovalen-window-")
        extra = {"TOVALEN_AUTOMATION": "1"}
        if dialog_script is not None:
            script = os.path.join(self.home, "dialogs.json")
            with open(script, "w", encoding="utf-8") as f:
                json.dump(dialog_script, f, ensure_ascii=False)
            extra["TOVALEN_DIALOG_SCRIPT"] = script
        extra.update(env or {})
        self.env = program_environment(display, self.home, extra)
        options = Options()
        options.binary_location = binary or TOVALEN
        for arg in args:
            options.add_argument(arg)
        options.set_capability("browserName", "tovalen")
        self.driver = None
        self.driver_log = None
        self.session = None
        try:
            # Ports are picked free and taken a moment later, by the driver for itself and for
            # the program's automation server: a window test beside this one may take the same
            # port in between. A start that lost its port is made anew.
            for attempt in range(START_ATTEMPTS):
                try:
                    self.start_session(options)
                    break
                except PortTaken:
                    self.close_driver()
                    if attempt == START_ATTEMPTS - 1:
                        raise
            self.session.set_script_timeout(waited(60))
            self.mounted_at = self.wait_for_mark(APP_MOUNTED)
        except BaseException:
            self.close()
            raise

    def start_session(self, options):
        port = free_port()
        if self.driver_log is not None:
            self.driver_log.close()
        self.driver_log = open(os.path.join(self.home, "webdriver.log"), "wb")
        self.driver = subprocess.Popen([WEBDRIVER, f"--port={port}"], env=self.env, cwd=self.home,
                                       stdout=self.driver_log, stderr=subprocess.STDOUT)
        wait_for_port(port, self.driver)
        self.started = time.time()
        # The session is asked for on a thread of its own: when the program's automation server
        # finds its port taken, the request would wait for ever.
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            asked = pool.submit(webdriver.Remote, command_executor=f"http://127.0.0.1:{port}", options=options)
            while True:
                try:
                    self.session = asked.result(timeout=0.2)
                    return
                except concurrent.futures.TimeoutError:
                    pass
                if INSPECTOR_PORT_TAKEN in self.driver_output():
                    # Ending the driver and the program it started ends the request too.
                    self.close_driver()
                    try:
                        asked.result(timeout=waited(30))
                    except Exception:
                        pass
                    raise PortTaken()

    def driver_output(self):
        try:
            with open(os.path.join(self.home, "webdriver.log"), "rb") as f:
                return f.read()
        except OSError:
            return b""

    def close_driver(self):
        """Ends the driver and whatever program it started."""
        if self.driver is None:
            return
        if self.driver.poll() is None:
            for child in children_of(self.driver.pid):
                try:
                    os.kill(child, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()

    def close(self):
        if self.session is not None:
            try:
                self.session.quit()
            except Exception:
                pass
            self.session = None
        if self.driver is not None and self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
        if self.driver_log is not None:
            self.driver_log.close()
        if not self.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def run(self, script, *args):
        return self.session.execute_script(script, *args)

    def run_async(self, body, *args):
        """`body` runs as an async function of `args` inside the page; its value comes back."""
        return self.session.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const args = Array.from(arguments).slice(0, -1);"
            "(async (...args) => {" + body + "})(...args).then("
            "  (value) => done({ok: value === undefined ? null : value}),"
            "  (error) => done({error: error instanceof Error ? `${error.name}: ${error.message}` : error}));",
            *args)

    def wait_for_mark(self, name):
        """Wall time (seconds since 1970) at which the page set the performance mark."""
        answer = self.run_async(
            "const name = args[0];"
            "while (performance.getEntriesByName(name).length === 0) await new Promise((r) => setTimeout(r, 10));"
            "return performance.timeOrigin + performance.getEntriesByName(name)[0].startTime;", name)
        if "ok" not in answer:
            raise AssertionError(f"no mark {name}: {answer}")
        return answer["ok"] / 1000.0

    def invoke(self, command, args=None):
        """One call through the page's bridge: {"ok": value} or {"error": rejection}."""
        return self.run_async(
            "const answer = await window.__tovalenBridge.invoke(args[0], args[1] ?? undefined);"
            "return answer instanceof ArrayBuffer ? {bytes: Array.from(new Uint8Array(answer))} : answer;",
            command, args)

    def processes(self):
        """The window's processes: {"window": pid of the program, "web": [...], "network": [...],
        "other": [...]}, the WebKit processes and whatever else the program started (a parsing
        child, a sandbox helper) being below it."""
        found = {"window": None, "web": [], "network": [], "other": []}
        for pid in descendants(self.driver.pid):
            name = process_name(pid)
            if name == "tovalen" and found["window"] is None:
                found["window"] = pid
            elif name.startswith("WebKitWebProces"):
                found["web"].append(pid)
            elif name.startswith("WebKitNetworkPr"):
                found["network"].append(pid)
            else:
                found["other"].append(pid)
        return found

    def peak_memory_mb(self):
        """The memory of the window's processes so far, in MiB: {"window": the program and every
        process it started other than the web processes, "web": the web processes}; see
        memory_mb."""
        found = self.processes()
        window = [found["window"]] if found["window"] is not None else []
        return memory_mb({"window": window + found["network"] + found["other"], "web": found["web"]})

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        self.session.save_screenshot(path)
        return path


def descendants(pid):
    """Every process below `pid`, parents before their children. Each process's children are
    read from its threads' lists (a process may be started from any of its threads): a few
    small reads in place of every process's stat, which the memory watch paid twice a second."""
    found, pending = [], [pid]
    while pending:
        parent = pending.pop(0)
        for child in children_of(parent):
            found.append(child)
            pending.append(child)
    return found


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return ""


def peak_resident_mb(pid):
    """VmHWM of one process in MiB; 0 for a process that is gone."""
    if pid is None:
        return 0
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def memory_mb(sides):
    """The memory of groups of processes, in MiB: `sides` maps a name to a list of pids, and each
    side's figure is its processes' peak resident memory (VmHWM; shared pages count in each
    process) plus the memory files (memfd: the answers on their way to the page, and any other)
    that its processes hold open or map now. Such a file's pages are resident in no process
    until one maps them, so resident memory alone misses them. Each file counts once, on the
    first side holding it, less its pages resident in a mapping (those are in a VmHWM already)."""
    figures = {side: sum(peak_resident_mb(pid) for pid in pids) for side, pids in sides.items()}
    files = {}
    for side, pids in sides.items():
        for pid in pids:
            for key, (size, resident) in memory_files(pid).items():
                held = files.setdefault(key, {"side": side, "bytes": size, "resident": 0})
                held["bytes"] = max(held["bytes"], size)
                held["resident"] = max(held["resident"], resident)
    for held in files.values():
        figures[held["side"]] += max(0, held["bytes"] - held["resident"]) / (1 << 20)
    return figures


def memory_files(pid):
    """The memory files that process `pid` holds open or maps: {(device, inode): (bytes in
    memory, bytes resident in its largest mapping here)}; the size of a mapped file that this
    process cannot look at is 0."""
    found = {}
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return found
    for fd in descriptors:
        try:
            if not os.readlink(f"/proc/{pid}/fd/{fd}").startswith("/memfd:"):
                continue
            st = os.stat(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        found[(st.st_dev, st.st_ino)] = (st.st_blocks * 512, 0)
    # The mappings are found in maps and their resident pages counted in pagemap: smaps says the
    # same of every mapping, some 20 ms of CPU a read for a sanitized window process, and the
    # memory watch reads it twice a second.
    try:
        with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
            mappings = [line.split() for line in maps if "/memfd:" in line]
        if not mappings:
            return found
        with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
            for fields in mappings:
                major, minor = (int(x, 16) for x in fields[3].split(":"))
                key = (os.makedev(major, minor), int(fields[4]))
                size, resident = found.get(key) or (mapped_size(pid, fields[0]), 0)
                found[key] = (size, max(resident, resident_bytes(pagemap, fields[0])))
    except OSError:
        pass
    return found


# The last byte of each pagemap entry (64 bits, little-endian) of a page in memory: bit 63 set.
PRESENT = bytes(range(0x80, 0x100))


def resident_bytes(pagemap, address):
    """Bytes of the mapping at `address` ("start-end", hexadecimal) that are in memory."""
    page = os.sysconf("SC_PAGE_SIZE")
    start, end = (int(x, 16) for x in address.split("-"))
    pagemap.seek(start // page * 8)
    last_bytes = pagemap.read((end - start) // page * 8)[7::8]
    return (len(last_bytes) - len(last_bytes.translate(None, PRESENT))) * page


def mapped_size(pid, address):
    try:
        return os.stat(f"/proc/{pid}/map_files/{address}").st_blocks * 512
    except OSError:
        return 0


def find_in_memory(pid, text, margin=64):
    """Every occurrence of `text` (bytes) in the memory of process `pid` that is in use, freed
    memory included, with up to `margin` bytes on either side: the pages the process has in
    memory, found through /proc/<pid>/pagemap and read through /proc/<pid>/mem. Mappings larger
    than 16 GiB (the address sanitizer's shadow) hold no data and are left out."""
    page = os.sysconf("SC_PAGE_SIZE")
    found = []
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps, \
            open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap, \
            open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if not fields[1].startswith("r") or name in ("[vvar]", "[vsyscall]") or end - start > 16 << 30:
                continue
            pagemap.seek(start // page * 8)
            entries = pagemap.read((end - start) // page * 8)
            # Runs of pages in memory (or swapped out): bit 63 or 62 of each entry.
            runs, run_start = [], None
            for i in range(len(entries) // 8):
                used = entries[i * 8 + 7] & 0xC0
                if used and run_start is None:
                    run_start = i
                elif not used and run_start is not None:
                    runs.append((run_start, i))
                    run_start = None
            if run_start is not None:
                runs.append((run_start, len(entries) // 8))
            for first, last in runs:
                try:
                    mem.seek(start + first * page)
                    data = mem.read((last - first) * page)
                except OSError:
                    continue
                at = data.find(text)
                while at >= 0:
                    found.append(data[max(0, at - margin):at + len(text) + margin])
                    at = data.find(text, at + 1)
    return found


def wait_for_port(port, driver, timeout=30):
    """Waits for `driver` to listen on `port`; PortTaken when it ended first (its port was
    taken in the meantime)."""
    end = time.time() + waited(timeout)
    while time.time() < end:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        if driver.poll() is not None:
            raise PortTaken()
        time.sleep(0.05)
    raise RuntimeError(f"WebKitWebDriver did not listen on port {port}")


def children_of(pid):
    """The pids of the processes `pid` started (and that still run), from any of its threads."""
    children = set()
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/children", encoding="ascii") as f:
                children.update(int(child) for child in f.read().split())
        except OSError:
            pass
    return sorted(children)


def x_window_tool(display, *args, timeout=30):
    env = dict(os.environ, DISPLAY=display.name)
    done = subprocess.run([X_WINDOW_TOOL, *args], env=env, capture_output=True, text=True, timeout=waited(timeout))
    if done.returncode != 0:
        raise AssertionError(f"x_window_tool {args[0]}: {done.stderr.strip()}")
    return done.stdout.strip()
