#!/usr/bin/python3
"""Writes the ZIP fixtures of the archive listing and extraction tests into this folder.

Run with Debian's /usr/bin/python3. The output is deterministic: fixed time stamps, and the
encrypted entry uses a fixed encryption header instead of random bytes.

    make_fixtures.py                      all committed fixtures
    make_fixtures.py --big-zeros OUT.zip  one deflated entry of 1 GiB of zeros (~1 MB), for
                                          the memory test; generated at test time, never committed
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import time
import warnings
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2021, 6, 15, 13, 45, 10)
DOS_DATE = ((2021 - 1980) << 9) | (6 << 5) | 15
DOS_TIME = (13 << 11) | (45 << 5) | (10 // 2)


def path(name):
    return os.path.join(HERE, name)


def info(name, method=zipfile.ZIP_DEFLATED, mode=None):
    zi = zipfile.ZipInfo(name, date_time=STAMP)
    zi.compress_type = method
    zi.create_system = 3
    folder = name.endswith("/")
    zi.external_attr = ((mode or (0o40755 if folder else 0o100644)) << 16) | (0x10 if folder else 0)
    return zi


def write_zip(name, entries):
    """entries: (entry name, bytes) or (ZipInfo, bytes)."""
    with zipfile.ZipFile(path(name), "w") as z:
        for entry, data in entries:
            z.writestr(entry if isinstance(entry, zipfile.ZipInfo) else info(entry), data)


# Raw records, for names and flags that zipfile will not write (an empty name, a code page 437
# name, a wrong CRC, encryption).

def raw_zip(records):
    """records: (name bytes, flags, method, crc, stored bytes, uncompressed size)."""
    body = b""
    directory = b""
    for name, flags, method, crc, stored, usize in records:
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, DOS_TIME, DOS_DATE, crc,
                            len(stored), usize, len(name), 0) + name + stored
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, flags, method,
                                 DOS_TIME, DOS_DATE, crc, len(stored), usize, len(name), 0, 0, 0,
                                 0, 0o100644 << 16, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(directory),
                      len(body), 0)
    return body + directory + end


def stored(name, data, flags=0, crc=None):
    return (name, flags, 0, zlib.crc32(data) if crc is None else crc, data, len(data))


CRC_TABLE = []
for n in range(256):
    c = n
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    CRC_TABLE.append(c)


def zip_crypto(data, password, crc):
    """Traditional PKWARE encryption with a fixed 12-byte header (the last byte checks the CRC)."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def update(byte):
        keys[0] = (keys[0] >> 8) ^ CRC_TABLE[(keys[0] ^ byte) & 0xFF]
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = (keys[2] >> 8) ^ CRC_TABLE[(keys[2] ^ (keys[1] >> 24)) & 0xFF]

    def stream_byte():
        t = (keys[2] | 2) & 0xFFFF
        return ((t * (t ^ 1)) >> 8) & 0xFF

    for b in password:
        update(b)
    out = bytearray()
    for b in bytes(range(11)) + bytes([crc >> 24]) + data:
        out.append(b ^ stream_byte())
        update(b)
    return bytes(out)


def write_raw(name, records):
    with open(path(name), "wb") as f:
        f.write(raw_zip(records))


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it writes sizes in data descriptors."""

    def __init__(self, sink):
        self.sink = sink

    def writable(self):
        return True

    def write(self, b):
        self.sink.write(b)
        return len(b)


def unsafe_names():
    """Each archive holds one name that would leave the folder, after harmless entries."""
    write_zip("escape_parent.zip", [("ok.txt", b"fine\n"), ("../evil.txt", b"evil\n")])
    write_zip("escape_root.zip", [("ok.txt", b"fine\n"), ("/etc/x", b"evil\n")])
    write_zip("escape_backslash_root.zip", [("\\tmp\\x", b"evil\n")])
    write_zip("escape_drive.zip", [("C:\\x", b"evil\n")])
    write_zip("escape_drive_relative.zip", [("C:x", b"evil\n")])
    write_zip("escape_inner_dotdot.zip", [("a/../b", b"stays inside, still refused\n")])
    write_zip("dot_only.zip", [("first.txt", b"1\n"), ("./", b"")])
    write_raw("empty_name.zip", [stored(b"first.txt", b"1\n"), stored(b"", b"nameless\n")])


def safe_names():
    write_zip("dot_components.zip", [("./a.txt", b"a\n"), ("a/./b.txt", b"b\n")])
    write_zip("backslash_names.zip", [("dir\\", b""), ("dir\\sub\\file.txt", b"deep\n")])
    # Two names that lead to one file once extracted.
    write_zip("one_target_two_names.zip", [("same.txt", b"first\n"), ("./same.txt", b"second\n")])
    # Distinct names on Linux that a folder ignoring case or Unicode form takes for one file.
    write_zip("folded_names.zip", [("Readme.txt", b"first\n"), ("README.TXT", b"second\n"), ("after.txt", b"after\n")])
    write_zip("folded_forms.zip", [("caf\u00e9.txt", b"nfc\n"), ("cafe\u0301.txt", b"nfd\n")])
    # One folder stored twice is one folder.
    write_zip("folder_twice.zip", [("d/", b""), ("d/", b""), ("d/x.txt", b"x\n")])
    # Linux takes no file name over 255 bytes: the name passes the checks and fails to be written.
    write_zip("long_name.zip", [("first.txt", b"1\n"), ("x" * 300 + ".txt", b"too long\n"),
                                ("last.txt", b"3\n")])
    # Extracted into its own folder, its one entry would land on the archive itself.
    write_zip("self_named.zip", [("self_named.zip", b"not the archive\n")])
    # A stored Unix link: written out as a plain file holding the link text.
    write_zip("symlink_entry.zip", [
        ("target.txt", b"the target\n"),
        (info("link", zipfile.ZIP_STORED, mode=0o120777), b"../../../etc/passwd"),
    ])
    # Not flagged UTF-8: 0x82 is é in code page 437. The second name carries the UTF-8 flag.
    write_raw("cp437_name.zip", [stored(b"caf\x82.txt", b"cp437\n"),
                                 stored("报告.txt".encode(), b"utf-8\n", flags=0x800)])


def methods_and_layouts():
    text = b"".join(b"line %d of a compressible text\n" % i for i in range(400))
    write_zip("methods.zip", [
        (info("docs/"), b""),
        (info("docs/stored.txt", zipfile.ZIP_STORED), b"stored as is\n"),
        (info("docs/deflated.md", zipfile.ZIP_DEFLATED), text),
        (info("docs/bzip2.csv", zipfile.ZIP_BZIP2), text),
        (info("图片/说明.txt", zipfile.ZIP_DEFLATED), "中文内容\n".encode()),
        (info("empty.json", zipfile.ZIP_STORED), b""),
    ])
    write_zip("folders.zip", [
        ("docs/", b""), ("img/", b""),
        ("docs/a.txt", b"hello world\n"),
        ("img/logo.png", b"\x89PNG not really"),
        ("v1.0/notes", b"no extension of its own\n"),
    ])
    zip64(text)
    with open(path("data_descriptor.zip"), "wb") as sink:
        with zipfile.ZipFile(Unseekable(sink), "w") as z:
            z.writestr(info("streamed.txt"), text)
            z.writestr(info("nested/streamed.bin", zipfile.ZIP_STORED), bytes(range(256)))
    for count in (500, 501):
        write_zip("files_%d.zip" % count,
                  [("f/%04d.txt" % i, b"file %d\n" % i) for i in range(count)])
    write_zip("empty_archive.zip", [])


def zip64(text):
    """Zip64 records throughout (entries, end of central directory and its locator), as
    Info-ZIP writes them when forced."""
    out = path("zip64.zip")
    if os.path.exists(out):
        os.remove(out)
    with tempfile.TemporaryDirectory() as work:
        for name, data in (("small.txt", b"zip64 records for a small file\n"), ("sub/more.txt", text)):
            full = os.path.join(work, name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
            stamp = time.mktime(STAMP + (0, 0, -1))
            os.utime(full, (stamp, stamp))
        subprocess.run(["zip", "-q", "-X", "-D", "-fz", out, "small.txt", "sub/more.txt"], cwd=work, check=True)


def damaged():
    with open(path("methods.zip"), "rb") as f:
        whole = f.read()
    with open(path("truncated.zip"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(path("not_a_zip.zip"), "wb") as f:
        f.write(b"plain text that only carries a .zip name\n")
    with open(path("zero_bytes.zip"), "wb"):
        pass
    # One name stored twice: readers differ on which copy they take.
    write_zip("duplicate_names.zip", [("same.txt", b"first\n"), ("same.txt", b"second\n")])
    data = b"changed after the CRC was taken\n"
    write_raw("bad_crc.zip", [stored(b"good.txt", b"intact\n"),
                              stored(b"bad.txt", data, crc=zlib.crc32(data) ^ 1)])
    secret = b"classified\n"
    crc = zlib.crc32(secret)
    write_raw("encrypted.zip", [stored(b"open.txt", b"public\n"),
                                (b"secret.txt", 0x1, 0, crc, zip_crypto(secret, b"secret", crc),
                                 len(secret))])


def big_zeros(out):
    chunk = bytes(1 << 20)
    with zipfile.ZipFile(out, "w") as z:
        with z.open(info("zeros.bin"), "w", force_zip64=True) as f:
            for _ in range(1024):
                f.write(chunk)


def main():
    warnings.simplefilter("ignore")  # zipfile warns about the deliberate duplicate name
    if len(sys.argv) == 3 and sys.argv[1] == "--big-zeros":
        big_zeros(sys.argv[2])
        return
    unsafe_names()
    safe_names()
    methods_and_layouts()
    damaged()


if __name__ == "__main__":
    main()
