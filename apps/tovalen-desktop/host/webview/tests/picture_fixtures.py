"""Pictures that cost more decoded than their area says (animations, progressive JPEG), that
decoders read though a strict reader would not (stray bytes, long comments), that do not decode
at all, and pages that carry pictures as data: URLs or photos. Every writer makes its file at
the path it is given."""
import base64
import os
import struct
import zlib

import preview_hostile as ph
import word_fixtures as wx


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def apng(width, height, frames):
    """An animated PNG of `frames` frames of `width` × `height` black pixels, each frame the
    same compressed image: small on disk, `frames` times the picture once decoded."""
    squeeze = zlib.compressobj(1)
    row = bytes(1 + 3 * width)
    image = b"".join(squeeze.compress(row) for _ in range(height)) + squeeze.flush()
    sequence = 0

    def frame_control(number):
        return png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", number, width, height, 0, 0, 1, 10, 0, 0))

    chunks = [png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)),
              png_chunk(b"acTL", struct.pack(">II", frames, 0)), frame_control(0), png_chunk(b"IDAT", image)]
    sequence = 1
    for _ in range(1, frames):
        chunks.append(frame_control(sequence))
        chunks.append(png_chunk(b"fdAT", struct.pack(">I", sequence + 1) + image))
        sequence += 2
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunks) + png_chunk(b"IEND", b"")


def lzw_blank(pixels):
    """GIF image data (code size 2) for `pixels` pixels of colour 0: a clear code before every
    two pixels keeps the codes 3 bits wide."""
    codes = []
    for _ in range((pixels + 1) // 2):
        codes += [4, 0, 0]
    codes.append(5)
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xff)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xff)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return b"\x02" + blocks + b"\x00"


def gif(width, height, frames=1, comment=0, data=None):
    """A GIF of `frames` frames of `width` × `height`, after `comment` bytes of comment. Each
    frame's data is `data` (default: ends at once, as a decoder still allocates the frame for)."""
    head = b"GIF89a" + struct.pack("<HH", width, height) + b"\x80\x00\x00" + b"\x00\x00\x00\xff\xff\xff"
    notes = b""
    if comment:
        notes = b"\x21\xfe"
        left = comment
        while left > 0:
            piece = min(left, 255)
            notes += bytes([piece]) + b"c" * piece
            left -= piece
        notes += b"\x00"
    loop = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    image = data if data is not None else b"\x02\x01\x2c\x00"  # clear, end
    frame = b"\x21\xf9\x04\x00\x0a\x00\x00\x00" + b"\x2c" + struct.pack("<HHHH", 0, 0, width, height) + b"\x00" + image
    return head + notes + loop + frame * frames + b"\x3b"


def progressive_jpeg(width, height):
    """The header of a progressive JPEG of `width` × `height` in three components, then a scan
    of nothing: a decoder allocates the picture's coefficients from the header alone."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    quantisation = segment(0xdb, b"\x00" + bytes([1] * 64))
    frame = segment(0xc2, b"\x08" + struct.pack(">HH", height, width) + b"\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00")
    huffman = segment(0xc4, b"\x00" + bytes([0, 1] + [0] * 14) + b"\x00")
    scan = segment(0xda, b"\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00")
    return b"\xff\xd8" + segment(0xe0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00") + quantisation + frame + huffman + scan + b"\x00" * 64 + b"\xff\xd9"


def photo_with_stray_bytes(width=64, height=48):
    """A photo whose first segment is followed by two stray bytes, which libjpeg skips."""
    photo = wx.photo_jpeg(width, height, 7)
    first_end = 4 + struct.unpack(">H", photo[4:6])[0]
    return photo[:first_end] + b"\x00\x7f" + photo[first_end:]


def damaged_jpeg():
    """A photo cut inside its header's tables: a JPEG no decoder can show."""
    photo = wx.photo_jpeg(64, 48, 8)
    return photo[:2] + b"\xff\xdb\x00\x43\x00" + b"\xff" * 40 + b"\xff\xd9"


def halves_jpeg(width, height, top, bottom):
    """A JPEG of `width` × `height` whose upper half is the colour `top` and lower half the colour
    `bottom` (0xRRGGBB each): it costs what a photo of its size costs decoded, and shows which way
    up it is drawn."""
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    photo = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, width, height)
    photo.new_subpixbuf(0, 0, width, height // 2).fill(top << 8 | 0xff)
    photo.new_subpixbuf(0, height // 2, width, height - height // 2).fill(bottom << 8 | 0xff)
    return photo.save_to_bufferv("jpeg", ["quality"], ["90"])[1]


def write(data_of):
    def writer(path):
        with open(path, "wb") as f:
            f.write(data_of())
    return writer


# ---- pages ----------------------------------------------------------------------------------

def write_control(folder):
    with open(os.path.join(folder, "control.png"), "wb") as f:
        f.write(ph.control_png())


def write_page_of_data_pictures(pictures):
    """A page with its control picture and `pictures` (bytes) as data: URLs."""
    def write_page(path):
        write_control(os.path.dirname(path))
        images = "".join(f"<img id='data{i}' src='data:image/png;base64,{base64.b64encode(p).decode()}'>"
                         for i, p in enumerate(pictures()))
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"<!DOCTYPE html><meta charset=utf-8><img id=control src=control.png>{images}")
    return write_page


def write_page_naming_once(file_name, data_of):
    """A page with its control picture and one picture of its folder, written by `data_of`."""
    def write_page(path):
        folder = os.path.dirname(path)
        write_control(folder)
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data_of())
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"<!DOCTYPE html><meta charset=utf-8><img id=control src=control.png><img id=named src='{file_name}'>")
    return write_page


def write_travel_page(photos=12, width=4000, height=3000):
    """A saved travel page: a paragraph and a phone photo of `width` × `height` each, in a
    folder of its own."""
    def write_page(path):
        folder = os.path.splitext(path)[0] + "_files"
        os.makedirs(folder, exist_ok=True)
        write_control(os.path.dirname(path))
        body = []
        for i in range(photos):
            name = f"IMG_{i + 1:04d}.jpg"
            with open(os.path.join(folder, name), "wb") as f:
                f.write(wx.photo_jpeg(width, height, 100 + i, quality=70))
            body.append(f"<p>第 {i + 1} 天的游记。</p><img class=photo src='{os.path.basename(folder)}/{name}' style='width:300px'>")
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><title>旅行</title><img id=control src=control.png>" + "".join(body))
    return write_page
