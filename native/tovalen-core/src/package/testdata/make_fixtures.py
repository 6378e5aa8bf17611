#!/usr/bin/python3
"""Writes the ZIP fixtures of the package reader tests into this folder.

Run with Debian's /usr/bin/python3. The output is deterministic: fixed time stamps, and the
one encrypted entry uses a fixed encryption header instead of random bytes.
"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DOS_DATE_2021_06_15 = ((2021 - 1980) << 9) | (6 << 5) | 15
DOS_TIME_13_45_10 = (13 << 11) | (45 << 5) | (10 // 2)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def office_parts():
    """A small Word-like package as another tool writes it: mixed methods, directory records
    (one with a back slash), an empty part, a BOM, modern time stamps, an extra field and an
    archive comment, none of which a rewrite carries over except names, order and bytes."""
    path = os.path.join(HERE, "office_parts.zip")
    stamp = (2021, 6, 15, 13, 45, 10)

    def info(name, method, external=None, extra=b""):
        zi = zipfile.ZipInfo(name, date_time=stamp)
        zi.compress_type = method
        zi.create_system = 3
        zi.external_attr = external if external is not None else (0o100600 << 16)
        zi.extra = extra
        return zi

    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="xml" ContentType="application/xml"/></Types>'
    ).encode()
    rels = b'<?xml version="1.0"?><Relationships/>'
    document = (
        "\ufeff<?xml version=\"1.0\"?><w:document><w:body>"
        + "".join(f"<w:p><w:r><w:t>段落 {i}</w:t></w:r></w:p>" for i in range(40))
        + "</w:body></w:document>"
    ).encode()
    extra = struct.pack("<HH", 0xCAFE, 4) + b"\x01\x02\x03\x04"
    with zipfile.ZipFile(path, "w") as z:
        z.comment = b"written by the fixture script"
        z.writestr(info("[Content_Types].xml", zipfile.ZIP_DEFLATED), content_types)
        z.writestr(info("_rels/.rels", zipfile.ZIP_STORED, extra=extra), rels)
        z.writestr(info("word/", zipfile.ZIP_STORED, external=(0o40775 << 16) | 0x10), b"")
        z.writestr(info("word/document.xml", zipfile.ZIP_STORED), document)
        z.writestr(info("word/empty.xml", zipfile.ZIP_DEFLATED), b"")
        z.writestr(info("media\\", zipfile.ZIP_STORED, external=(0o40700 << 16) | 0x10), b"")
        z.writestr(info("media\\image1.bin", zipfile.ZIP_DEFLATED), bytes(range(256)) * 4)
    with open(path, "rb") as f:
        return f.read()


def local_header(name, flags, method, crc, csize, usize):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, DOS_TIME_13_45_10,
                       DOS_DATE_2021_06_15, crc, csize, usize, len(name), 0) + name


def central_header(name, flags, method, crc, csize, usize, offset):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, flags, method,
                       DOS_TIME_13_45_10, DOS_DATE_2021_06_15, crc, csize, usize, len(name), 0,
                       0, 0, 0, 0o100644 << 16, offset) + name


def raw_zip(records):
    """records: (name bytes, flags, method, crc, stored bytes, uncompressed size)."""
    body = b""
    directory = b""
    for name, flags, method, crc, stored, usize in records:
        offset = len(body)
        body += local_header(name, flags, method, crc, len(stored), usize) + stored
        directory += central_header(name, flags, method, crc, len(stored), usize, offset)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(directory),
                      len(body), 0)
    return body + directory + end


def stored(name, data, flags=0):
    return (name, flags, 0, zlib.crc32(data), data, len(data))


def deflated(name, data, usize=None):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    packed = c.compress(data) + c.flush()
    return (name, 0, 8, zlib.crc32(data), packed, len(data) if usize is None else usize)


def entry_names():
    """One name in code page 437 without the UTF-8 flag (0x82 is é), one UTF-8 name with the
    flag, and the document part stored with a capital W and with a back slash."""
    return raw_zip([
        stored(b"caf\x82 \xc9\xcd\xbb.txt", b"cp437"),
        stored("报告/第一章.xml".encode(), b"utf-8", flags=0x800),
        stored(b"Word/document.xml", b"<w:document/>"),
        stored(b"word\\document.xml", b"<w:document/>"),
    ])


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


def encrypted():
    """An entry encrypted with the password "secret" (unzip -P secret can read it)."""
    data = b"<w:document>classified</w:document>"
    crc = zlib.crc32(data)
    return raw_zip([
        stored(b"[Content_Types].xml", b"<Types/>"),
        (b"word/document.xml", 0x1, 0, crc, zip_crypto(data, b"secret", crc), len(data)),
    ])


def unsupported_method():
    """Method 97 (WavPack) is not one the reader decompresses."""
    data = b"not really wavpack"
    return raw_zip([(b"audio.wv", 0, 97, zlib.crc32(data), data, len(data))])


def bad_crc():
    """The stored CRC does not match the data."""
    data = b"<w:document>changed after the CRC was taken</w:document>"
    return raw_zip([(b"word/document.xml", 0, 0, zlib.crc32(data) ^ 0x1, data, len(data))])


def lying_size():
    """A tiny deflated entry that declares almost 4 GiB of content."""
    return raw_zip([deflated(b"word/document.xml", b"<w:document/>", usize=0xFFFFFFF0)])


def main():
    parts = office_parts()
    write("truncated.zip", parts[: len(parts) // 2])
    write("entry_names.zip", entry_names())
    write("encrypted.zip", encrypted())
    write("unsupported_method.zip", unsupported_method())
    write("bad_crc.zip", bad_crc())
    write("lying_size.zip", lying_size())
    # An old binary Word file (compound file header) carrying the new extension.
    write("legacy_word.docx", bytes.fromhex("d0cf11e0a1b11ae1") + bytes(504))
    write("empty.docx", b"")


if __name__ == "__main__":
    main()
