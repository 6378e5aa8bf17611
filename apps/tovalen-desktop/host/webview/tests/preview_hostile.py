"""Rows of the hostile table for previewed web pages: pages too large to lay out, and small pages
that name large files or large pictures of their folder, or link to them. Each writer makes the
page at the path it is given and the files it names beside it; each outcome waits for what the
window must show and checks it."""
import atexit
import os
import shutil
import struct
import time
import zlib

from panel_window_test import wait_until
from window_session import waited

PREVIEW = "iframe[title='html-preview']"


# ---- writers ------------------------------------------------------------------------------

def write_large_page(size):
    """A page of `size` bytes of ordinary paragraphs."""
    def write(path):
        line = "<p>这是一段普通的网页文字 an ordinary paragraph of a large page.</p>\n".encode()
        with open(path, "wb") as f:
            f.write(b"<!DOCTYPE html><meta charset=utf-8><title>large</title>\n")
            block = line * ((4 << 20) // len(line))
            left = size - f.tell()
            while left > 0:
                f.write(block[:left])
                left -= len(block)
    return write


def write_png_of_zeros(path, width, height):
    """A valid PNG of `width` × `height` black pixels: small on disk, huge once decoded."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    packer = zlib.compressobj(9)
    row = bytes(1 + 3 * width)
    idat = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def control_png():
    """A 7 × 5 picture every page shows, so that an outcome knows the page was drawn."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\x00" + b"\x20\x80\x20" * 7 for _ in range(5))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 7, 5, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def uses_of(name, times):
    """`name` named `times` times, each time another address and another use: the web view asks
    for every one."""
    uses = (
        lambda url, i: f"<img id='use{i}' src='{url}'>",
        lambda url, i: f"<div style=\"background:url('{url}');height:9px\"></div>",
        lambda url, i: f"<style>@font-face{{font-family:f{i};src:url('{url}')}}b{{font-family:f{i}}}</style><b>x</b>",
        lambda url, i: f"<input type=image id='use{i}' src='{url}'>",
        lambda url, i: f"<picture><source srcset='{url}'><img id='use{i}'></picture>",
        lambda url, i: f"<link rel=stylesheet href='{url}'>",
        lambda url, i: f"<svg width=9 height=9><image href='{url}' width=9 height=9 /></svg>",
        lambda url, i: f"<table background='{url}'><tr><td>t</td></tr></table>",
    )
    return "".join(uses[i % len(uses)](f"{name}?{i}", i) for i in range(times))


def write_page_naming(file_name, make_file, times):
    """A small page that names the file `file_name` of its folder `times` times; `make_file`
    writes that file (once for all rows that share it)."""
    def write(path):
        folder = os.path.dirname(path)
        with open(os.path.join(folder, "control.png"), "wb") as f:
            f.write(control_png())
        named = os.path.join(folder, file_name)
        if not os.path.exists(named):
            make_file(named)
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"<!DOCTYPE html><meta charset=utf-8><img id=control src=control.png>{uses_of(file_name, times)}")
    return write


def sparse(size):
    def make(path):
        with open(path, "wb") as f:
            f.truncate(size)
    return make


def zeros_png(width, height):
    return lambda path: write_png_of_zeros(path, width, height)


def write_page_linking(file_name, size):
    """A small page with one link to a text file of `size` bytes (holes) of its folder."""
    def write(path):
        folder = os.path.dirname(path)
        with open(os.path.join(folder, "control.png"), "wb") as f:
            f.write(control_png())
        sparse(size)(os.path.join(folder, file_name))
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><img id=control src=control.png>"
                    f"<p><a id=big href='{file_name}' style='font-size:40px'>一个很大的文本文件</a></p>")
    return write


def write_page_of_small_pictures(count):
    """A page that names one picture of one pixel `count` times, each under its own address."""
    def write(path):
        folder = os.path.dirname(path)
        write_png_of_zeros(os.path.join(folder, "dot.png"), 1, 1)
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><title>小图</title><p>许多小图片 many small pictures</p>")
            f.write("".join(f"<img src=dot.png?{i}>" for i in range(count)))
    return write


def write_page_through_links():
    """A page whose folder holds links out of it (to the disk's root, /etc, /etc/passwd and a
    picture outside) and names what lies beyond each: pictures, style sheets, links to click."""
    def write(path):
        folder = os.path.dirname(path)
        with open(os.path.join(folder, "control.png"), "wb") as f:
            f.write(control_png())
        outside = folder + "-outside"
        if not os.path.isdir(outside):
            os.makedirs(outside)
            atexit.register(shutil.rmtree, outside, True)
            with open(os.path.join(outside, "outside.png"), "wb") as f:
                f.write(control_png())
        links = {"links-root": "/", "links-etc": "/etc", "links-passwd.txt": "/etc/passwd",
                 "links-outside.png": os.path.join(outside, "outside.png")}
        for name, target in links.items():
            if not os.path.lexists(os.path.join(folder, name)):
                os.symlink(target, os.path.join(folder, name))
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><img id=control src=control.png>"
                    f"<img id=outside src=links-outside.png><img id=root src='links-root{outside}/outside.png'>"
                    "<link rel=stylesheet href='links-etc/passwd'><link rel=stylesheet href='links-root/proc/self/pagemap'>"
                    "<p><a id=big href=links-passwd.txt style='font-size:40px'>passwd</a> <a href='links-root/etc/shadow'>shadow</a></p>")
    return write


# ---- outcomes -----------------------------------------------------------------------------

def in_preview(w, script, *args):
    """Runs `script` inside the preview's sandboxed frame (WebDriver may; the page may not)."""
    w.session.switch_to.frame(w.session.find_element("css selector", PREVIEW))
    try:
        return w.run(script, *args)
    finally:
        w.session.switch_to.default_content()


def wait_in_preview(w, script, timeout=60):
    """Polls `script` inside the preview until it answers something true."""
    end = time.time() + waited(timeout)
    while True:
        try:
            found = in_preview(w, script)
        except Exception:  # no frame yet, or the frame between two documents
            found = None
        if found:
            return found
        if time.time() > end:
            raise AssertionError(f"timed out in the preview: {script}")
        time.sleep(0.1)


def page_drawn_without_what_it_names(test, w):
    """The page is shown (its control picture drawn) and none of what it names is. What the
    preview still streams is left streaming: the window must answer and open the next file
    meanwhile."""
    wait_in_preview(w, "return document.getElementById('control') && document.getElementById('control').naturalWidth === 7;")
    time.sleep(1)  # what the page asked for has been answered, refused or begun
    widths = in_preview(w, "return Array.from(document.images).filter((i) => i.id !== 'control').map((i) => i.naturalWidth);")
    test.assertTrue(widths and not any(widths), widths)


def page_as_text(words, notice_pattern=r"^网页过大（\d+ MB），超过网页预览上限 \d+ MB，以下按文本显示。$"):
    """The page is not laid out: the notice, and `words` of its text through the text viewer."""
    def outcome(test, w):
        notice = wait_until(w, "document.querySelector('[data-page-as-text]') && document.querySelector('[data-page-as-text]').textContent",
                            timeout=60)
        test.assertRegex(notice, notice_pattern)
        wait_until(w, "Array.from(document.querySelectorAll('pre')).some((p) => p.textContent.includes(arguments[0]))",
                   words, timeout=60)
        test.assertIsNone(w.run("return document.querySelector(arguments[0]);", PREVIEW))
    return outcome


def page_as_text_refused(notice_pattern):
    """The page is not laid out: the notice says why, and no frame is made for it."""
    def outcome(test, w):
        notice = wait_until(w, "document.querySelector('[data-page-as-text]') && document.querySelector('[data-page-as-text]').textContent",
                            timeout=60)
        test.assertRegex(notice, notice_pattern)
        wait_until(w, "document.querySelector('pre')", timeout=60)
        test.assertIsNone(w.run("return document.querySelector(arguments[0]);", PREVIEW))
    return outcome


def follow_big_link(w):
    """Clicks the page's link "big" and answers the text of the document it leads to."""
    w.session.switch_to.frame(w.session.find_element("css selector", PREVIEW))
    try:
        w.session.find_element("id", "big").click()
    finally:
        w.session.switch_to.default_content()
    return wait_in_preview(w, "return document.readyState === 'complete' && !document.getElementById('big') "
                              "&& document.body && document.body.textContent;")


def link_refused(test, w):
    """A click on the link shows the refusal in the preview instead of laying the file out."""
    wait_in_preview(w, "return document.readyState === 'complete' && document.getElementById('control').naturalWidth === 7;")
    test.assertIn("文本超过预览可排版的上限（8 MB）", follow_big_link(w))


def nothing_beyond_the_links(test, w):
    """The page is drawn with none of what lies beyond its folder's links; a click on the link
    to /etc/passwd shows the refusal, not the file."""
    wait_in_preview(w, "return document.readyState === 'complete' && document.getElementById('control').naturalWidth === 7;")
    time.sleep(1)  # what the page asked for has been answered or refused
    test.assertEqual(in_preview(w, "return [document.getElementById('outside').naturalWidth, document.getElementById('root').naturalWidth];"),
                     [0, 0])
    with open("/etc/passwd", encoding="utf-8", errors="replace") as f:
        secret = f.readline().strip()
    shown = follow_big_link(w)
    test.assertIn("文件不在网页所在的文件夹中", shown)
    test.assertNotIn(secret, shown)


def refused_notice(w):
    """The panel's notice of the pictures refused to the page, once it shows."""
    return wait_until(w, "document.querySelector('[data-pictures-refused]') && document.querySelector('[data-pictures-refused]').textContent",
                      timeout=60)


def page_drawn_with_notice(count=None):
    """The page is shown without what it names, and the panel says how many pictures it left
    out: `count`, or any number."""
    def outcome(test, w):
        page_drawn_without_what_it_names(test, w)
        notice = refused_notice(w)
        test.assertRegex(notice, r"^网页中有 \d+ 张图片超过预览上限，未显示$")
        if count is not None:
            test.assertEqual(notice, f"网页中有 {count} 张图片超过预览上限，未显示")
    return outcome


def every_photo_shown(photos):
    """Every photo of the page (4000 × 3000, shown 300 pixels wide) is loaded and laid out in its
    proportions, and the panel tells of no picture left out."""
    def outcome(test, w):
        boxes = wait_in_preview(w, "const p = Array.from(document.querySelectorAll('img.photo'));"
                                   f" return p.length === {photos} && p.every((i) => i.complete && i.naturalWidth > 0)"
                                   " && p.map((i) => [i.getBoundingClientRect().width, i.getBoundingClientRect().height]);")
        test.assertEqual(boxes, [[300, 225]] * photos)
        time.sleep(2)  # the panel asks for refusals when the page has loaded, and again after
        test.assertIsNone(w.run("return document.querySelector('[data-pictures-refused]');"))
    return outcome


# ---- a saved page and its fonts ------------------------------------------------------------

FONT_TEXT_ID = "styled"


def write_saved_page_with_font(font_size):
    """A page saved with its folder ("<name>_files"), which holds a font of `font_size` bytes that
    the page uses for a paragraph of the characters it draws."""
    import font_fixtures as fx

    def write(path):
        folder = os.path.dirname(path)
        files = os.path.splitext(os.path.basename(path))[0] + "_files"
        os.makedirs(os.path.join(folder, files), exist_ok=True)
        with open(os.path.join(folder, "control.png"), "wb") as f:
            f.write(control_png())
        with open(os.path.join(folder, files, "saved.ttf"), "wb") as f:
            f.write(fx.font_of_size(font_size))
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=utf-8><title>保存的网页</title>"
                    f"<style>@font-face{{font-family:saved;src:url('{files}/saved.ttf')}} #{FONT_TEXT_ID}{{font-family:saved,serif}}</style>"
                    f"<img id=control src=control.png><p>保存的网页 a saved page</p><p id={FONT_TEXT_ID}>{fx.text_of(200)}</p>")
    return write


def font_state(w):
    """The state of the page's web font once the page has settled: "loaded" or "error"."""
    wait_in_preview(w, "return document.readyState === 'complete' && document.getElementById('control').naturalWidth === 7;")
    return wait_in_preview(w, "const f = Array.from(document.fonts).find((x) => x.family.replace(/\"/g, '') === 'saved');"
                              " return f && (f.status === 'loaded' || f.status === 'error') && f.status;", timeout=90)


def large_font_left_out(test, w):
    """The page is drawn in the window's own fonts: its font, too large to parse quickly, is not
    served, and the panel says so."""
    test.assertEqual(font_state(w), "error")
    test.assertIn("保存的网页", in_preview(w, "return document.body.textContent;"))
    notice = wait_until(w, "document.querySelector('[data-fonts-refused]') && document.querySelector('[data-fonts-refused]').textContent",
                        timeout=60)
    test.assertEqual(notice, "网页中有 1 个字体文件超过预览上限，以窗口字体显示")
