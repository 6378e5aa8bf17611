"""A folder seen through FUSE as a hung network share sees it: read-only, and every read of a
file whose name holds "stall" waits a number of seconds before it is answered. Everything else
(looking up names, listing, opening, reading other files) answers at once.

As a program:   /usr/bin/python3 stalling_share.py <folder> <mount point> <seconds> <log>
In a test:      with StallingShare(folder, 20) as share: ... share.mount ... share.stalled_reads()
The log holds a line "start <name>" as a stalled read begins and "end <name>" as it is answered.
Needs /dev/fuse, python3-fusepy and the right to mount (the tests run as root)."""
import errno
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.abspath(__file__)


class StallingShare:
    """Mounts `folder` at a new mount point for the time of a `with` block."""

    def __init__(self, folder, seconds):
        self.folder = folder
        self.seconds = seconds

    @staticmethod
    def missing():
        """Why no share can be mounted here, or None."""
        if not os.path.exists("/dev/fuse"):
            return "no /dev/fuse"
        found = subprocess.run(["/usr/bin/python3", "-c", "import fusepy"], capture_output=True)
        return "python3-fusepy is not installed" if found.returncode != 0 else None

    def __enter__(self):
        self.mount = tempfile.mkdtemp(prefix="tovalen-stalling-share-")
        self.log = self.mount + ".log"
        self.process = subprocess.Popen(["/usr/bin/python3", HERE, self.folder, self.mount, str(self.seconds), self.log],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        end = time.time() + 15
        while not os.path.ismount(self.mount):
            if self.process.poll() is not None or time.time() > end:
                self.__exit__()
                raise AssertionError(f"the share was not mounted: {self.process.stderr.read().decode(errors='replace')}")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        # Lazily: a read that still waits must not hold the test up.
        subprocess.run(["umount", "-l", self.mount], capture_output=True)
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        os.rmdir(self.mount)
        if os.path.exists(self.log):
            os.unlink(self.log)

    def stalled_reads(self):
        """(begun, answered): how many stalled reads have begun and been answered so far."""
        try:
            with open(self.log, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return 0, 0
        return sum(line.startswith("start ") for line in lines), sum(line.startswith("end ") for line in lines)


def serve(folder, mount, seconds, log):
    from fusepy import FUSE, FuseOSError, Operations

    def note(line):
        with open(log, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    class Stalling(Operations):
        def real(self, path):
            return os.path.join(folder, path.lstrip("/"))

        def getattr(self, path, fh=None):
            try:
                found = os.lstat(self.real(path))
            except OSError as failure:
                raise FuseOSError(failure.errno)
            keys = ("st_mode", "st_size", "st_nlink", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")
            return {key: getattr(found, key) for key in keys}

        def readdir(self, path, fh):
            return [".", ".."] + os.listdir(self.real(path))

        def open(self, path, flags):
            if flags & (os.O_WRONLY | os.O_RDWR):
                raise FuseOSError(errno.EROFS)
            return os.open(self.real(path), os.O_RDONLY)

        def read(self, path, size, offset, fh):
            if "stall" in os.path.basename(path):
                note(f"start {path}")
                time.sleep(seconds)
                note(f"end {path}")
            return os.pread(fh, size, offset)

        def release(self, path, fh):
            os.close(fh)
            return 0

    # Threads, so that one stalled read holds up no other; direct reads, so that every read of a
    # stalled file stalls, none answered from the page cache.
    FUSE(Stalling(), mount, foreground=True, ro=True, direct_io=True, nothreads=False)


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4])
