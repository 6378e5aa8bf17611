#!/usr/bin/python3
"""A folder that takes names differing only in case or Unicode form for one, as a USB stick,
an SMB share or NTFS does: mounts BACKING at MOUNTPOINT with FUSE (python3-fusepy) and runs in
the foreground until unmounted. A name is looked up by its NFC form folded to lower case; a new
name is stored as given. Only what the extraction tests need is passed through.

Usage: folding_fs.py [--per-name-inodes] BACKING MOUNTPOINT

By default each file has one inode number whatever name it is reached by (use_ino: the backing
file's). With --per-name-inodes the kernel numbers each name on its own, as a FUSE file system
without stable inodes, or CIFS mounted with noserverino, does: two names of one file then look
like two files to a device-and-inode comparison.
"""
import errno
import os
import sys
import unicodedata

import fusepy


def fold(name):
    return unicodedata.normalize("NFC", name).casefold()


class FoldingFs(fusepy.Operations):
    def __init__(self, backing):
        self.backing = backing

    def real(self, path):
        """The backing path: each component matched against the names stored beside it."""
        real = self.backing
        for part in [p for p in path.split("/") if p]:
            stored = part
            if os.path.isdir(real):
                for entry in os.listdir(real):
                    if fold(entry) == fold(part):
                        stored = entry
                        break
            real = os.path.join(real, stored)
        return real

    def call(self, fn, *args):
        try:
            return fn(*args)
        except OSError as e:
            raise fusepy.FuseOSError(e.errno or errno.EIO)

    def getattr(self, path, fh=None):
        st = self.call(os.lstat, self.real(path))
        return {key: getattr(st, key) for key in
                ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + self.call(os.listdir, self.real(path))

    def readlink(self, path):
        return self.call(os.readlink, self.real(path))

    def mkdir(self, path, mode):
        return self.call(os.mkdir, self.real(path), mode)

    def rmdir(self, path):
        return self.call(os.rmdir, self.real(path))

    def unlink(self, path):
        return self.call(os.unlink, self.real(path))

    def symlink(self, target, source):
        return self.call(os.symlink, source, self.real(target))

    def link(self, target, source):
        return self.call(os.link, self.real(source), self.real(target))

    def rename(self, old, new):
        return self.call(os.rename, self.real(old), self.real(new))

    def chmod(self, path, mode):
        return self.call(os.chmod, self.real(path), mode)

    def chown(self, path, uid, gid):
        return self.call(os.chown, self.real(path), uid, gid)

    def utimens(self, path, times=None):
        return self.call(os.utime, self.real(path), times)

    def truncate(self, path, length, fh=None):
        return self.call(os.truncate, self.real(path), length)

    def open(self, path, flags):
        return self.call(os.open, self.real(path), flags)

    def create(self, path, mode, fi=None):
        return self.call(os.open, self.real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return self.call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self.call(os.pwrite, fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return self.call(os.fsync, fh)

    def fsyncdir(self, path, datasync, fh):
        return 0

    def release(self, path, fh):
        return self.call(os.close, fh)

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in
                ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                 "f_frsize", "f_namemax")}


def main():
    args = sys.argv[1:]
    per_name_inodes = "--per-name-inodes" in args
    backing, mountpoint = [a for a in args if a != "--per-name-inodes"]
    # Nothing cached by the kernel: every lookup asks this file system, as a real folder would.
    fusepy.FUSE(FoldingFs(backing), mountpoint, foreground=True, nothreads=True, use_ino=not per_name_inodes,
                entry_timeout=0, attr_timeout=0, negative_timeout=0)


if __name__ == "__main__":
    main()
