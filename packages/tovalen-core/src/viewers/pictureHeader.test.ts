// The decoded size of a picture from its header: each format, headers cut short, and headers
// whose sizes or lengths lie.
import { describe, expect, it } from "vitest";

import { pixelsOf } from "./pictureBudget";
import { readPictureSize } from "./pictureHeader";

const bytes = (...parts: (number[] | Uint8Array | string)[]) => {
  const out: number[] = [];
  for (const part of parts) {
    if (typeof part === "string") for (const c of part) out.push(c.charCodeAt(0));
    else out.push(...part);
  }
  return new Uint8Array(out);
};
const u16be = (n: number) => [n >> 8, n & 0xff];
const u16le = (n: number) => [n & 0xff, n >> 8];
const u32be = (n: number) => [n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
const u32le = (n: number) => u32be(n).reverse();

const png = (width: number, height: number, ihdrLength = 13) =>
  bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], u32be(ihdrLength), "IHDR", u32be(width), u32be(height), [8, 6, 0, 0, 0], u32be(0));

const segment = (marker: number, body: number[]) => [0xff, marker, ...u16be(body.length + 2), ...body];
const sof = (marker: number, width: number, height: number) => segment(marker, [8, ...u16be(height), ...u16be(width), 1, 1, 0x11, 0]);
const jpeg = (...segments: number[][]) => bytes([0xff, 0xd8], ...segments, [0xff, 0xd9]);

const gif = (screen: [number, number], frame?: [number, number, number, number]) =>
  bytes(
    "GIF89a", u16le(screen[0]), u16le(screen[1]), [0x80, 0, 0], new Array(6).fill(0),
    // A graphic control extension before the frame, as animations carry.
    [0x21, 0xf9, 4, 0, 0, 0, 0, 0],
    frame ? [0x2c, ...u16le(frame[0]), ...u16le(frame[1]), ...u16le(frame[2]), ...u16le(frame[3]), 0] : [],
    [0x3b],
  );

const bmp = (width: number, height: number) => bytes("BM", new Array(12).fill(0), u32le(40), u32le(width), u32le(height >>> 0), u16le(1), u16le(24));

const riff = (chunk: string, body: number[]) => bytes("RIFF", u32le(4 + 8 + body.length), "WEBP", chunk, u32le(body.length), body);
const u24le = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff];

const box = (type: string, ...body: (number[] | Uint8Array)[]) => {
  const inner = bytes(...body);
  return bytes(u32be(8 + inner.length), type, inner);
};
const ispe = (width: number, height: number) => box("ispe", [0, 0, 0, 0], u32be(width), u32be(height));
const avif = (brand: string, ...boxes: Uint8Array[]) => bytes(box("ftyp", bytes(brand, u32be(0), "mif1")), ...boxes);

const tiff = (little: boolean, entries: [number, number, number][]) => {
  const u16 = little ? u16le : u16be;
  const u32 = little ? u32le : u32be;
  const entry = ([tag, type, value]: [number, number, number]) =>
    [...u16(tag), ...u16(type), ...u32(1), ...(type === 3 ? [...u16(value), 0, 0] : u32(value))];
  return bytes(little ? "II" : "MM", u16(42), u32(8), u16(entries.length), entries.flatMap(entry), u32(0));
};

const psd = (width: number, height: number) => bytes("8BPS", u16be(1), new Array(6).fill(0), u16be(3), u32be(height), u32be(width), u16be(8), u16be(3));

const icoEntry = (width: number, height: number, offset: number) => [width, height, 0, 0, ...u16le(1), ...u16le(32), ...u32le(100), ...u32le(offset)];

describe("readPictureSize", () => {
  it.each([
    // Each format as its decoder reads it.
    ["PNG", png(20000, 20000), ["png", 20000, 20000]],
    ["baseline JPEG after an application segment", jpeg(segment(0xe0, [1, 2, 3, 4]), sof(0xc0, 4000, 3000)), ["jpeg", 4000, 3000]],
    ["progressive JPEG after fill bytes and stray bytes", bytes([0xff, 0xd8], segment(0xe1, [0, 0]), [0x00, 0x12, 0xff, 0xff], sof(0xc2, 640, 480).slice(1)), ["jpeg", 640, 480]],
    ["JPEG with a restart marker and a table before its frame", jpeg([0xff, 0xd0], segment(0xc4, [0, 1]), sof(0xc1, 33, 17)), ["jpeg", 33, 17]],
    ["GIF by its screen", gif([300, 200], [0, 0, 10, 10]), ["gif", 300, 200]],
    ["GIF whose first frame is larger than its screen", gif([1, 1], [5, 7, 20000, 20000]), ["gif", 20005, 20007]],
    ["BMP", bmp(1024, 768), ["bmp", 1024, 768]],
    ["BMP stored top down", bmp(1024, -768), ["bmp", 1024, 768]],
    ["BMP with the old core header", bytes("BM", new Array(12).fill(0), u32le(12), u16le(64), u16le(32)), ["bmp", 64, 32]],
    ["WebP with the extended header", riff("VP8X", [0, 0, 0, 0, ...u24le(19999), ...u24le(9999)]), ["webp", 20000, 10000]],
    ["lossy WebP", riff("VP8 ", [0, 0, 0, 0x9d, 0x01, 0x2a, ...u16le(800), ...u16le(600)]), ["webp", 800, 600]],
    ["lossless WebP", riff("VP8L", [0x2f, ...u32le((16383 - 1) | ((3 - 1) << 14))]), ["webp", 16383, 3]],
    ["AVIF: the largest item extent (a grid and its tiles)", avif("avif", box("meta", [0, 0, 0, 0], box("iprp", box("ipco", ispe(512, 512), ispe(8192, 4096))))), ["avif", 8192, 4096]],
    ["AVIF listed only among the compatible brands", avif("mif1", box("meta", [0, 0, 0, 0], box("iprp", box("ipco", ispe(64, 48))))).map((b, i) => (i >= 16 && i < 20 ? "avif".charCodeAt(i - 16) : b)), ["avif", 64, 48]],
    ["AVIF sequence by its track header", avif("avis", box("moov", box("trak", box("tkhd", new Array(76).fill(0), u32be(1920 << 16), u32be(1080 << 16))))), ["avif", 1920, 1080]],
    ["TIFF, little-endian shorts", tiff(true, [[256, 3, 5000], [257, 3, 4000]]), ["tiff", 5000, 4000]],
    ["TIFF, big-endian longs", tiff(false, [[256, 4, 70000], [257, 4, 2]]), ["tiff", 70000, 2]],
    ["Photoshop", psd(30000, 20000), ["psd", 30000, 20000]],
    ["icon: a PNG image larger than its directory says", bytes([0, 0, 1, 0], u16le(2), icoEntry(16, 16, 38), icoEntry(0, 0, 38 + 16), bmp(16, 32).slice(14), png(20000, 20000)), ["ico", 20000, 20000]],
    ["icon: 0 in the directory stands for 256", bytes([0, 0, 1, 0], u16le(1), icoEntry(0, 0, 22), bytes(u32le(40), u32le(256), u32le(512))), ["ico", 256, 512]],
  ])("%s", (_, data, [format, width, height]) => {
    expect(readPictureSize(data)).toEqual({ format, width, height, frames: 1, progressive: format === "jpeg" && _.startsWith("progressive") });
  });

  // Frames of an animation and the coefficients of a progressive JPEG cost decoded pixels too.
  const comment = (size: number) => {
    const out = [0x21, 0xfe];
    for (; size > 0; size -= Math.min(size, 255)) out.push(Math.min(size, 255), ...new Array<number>(Math.min(size, 255)).fill(0x63));
    return [...out, 0];
  };
  const gifImage = (width: number, height: number, localColours = false) => [
    0x2c, ...u16le(0), ...u16le(0), ...u16le(width), ...u16le(height), localColours ? 0x80 : 0,
    ...(localColours ? new Array<number>(6).fill(0x11) : []), 2, 2, 0x44, 0x01, 0,
  ];
  const gifOf = (...blocks: number[][]) => bytes("GIF89a", u16le(10000), u16le(10000), [0x80, 0, 0], new Array(6).fill(0), ...blocks);
  const pngChunk = (type: string, body: number[]) => bytes(u32be(body.length), type, body, u32be(0));
  const animatedPng = (...chunks: Uint8Array[]) => bytes(png(10000, 10000), ...chunks, pngChunk("IDAT", [1]), pngChunk("IEND", []));
  const riffChunk = (type: string, body: number[]) => bytes(type, u32le(body.length), body, body.length % 2 ? [0] : []);
  const animatedWebp = (frames: number) => {
    const chunks = bytes(riffChunk("VP8X", [0x12, 0, 0, 0, ...u24le(9999), ...u24le(9999)]), riffChunk("ANIM", new Array(6).fill(0)),
      ...Array.from({ length: frames }, () => riffChunk("ANMF", new Array(17).fill(0x20))));
    return bytes("RIFF", u32le(4 + chunks.length), "WEBP", chunks);
  };
  const twelveFrames = Array.from({ length: 12 }, (_, i) => [0x21, 0xf9, 4, 0, 0, 0, 0, 0, ...gifImage(10000, 10000, i % 2 === 1)]);
  it.each([
    ["GIF of twelve frames", gifOf(...twelveFrames, [0x3b]), 12, false, 1_200_000_000],
    ["GIF with 70 KB of comment before its two frames", gifOf(comment(70_000), gifImage(10000, 10000), gifImage(10, 10), [0x3b]), 2, false, 200_000_000],
    ["animated PNG", animatedPng(pngChunk("tEXt", [1, 2, 3]), pngChunk("acTL", [...u32be(8), ...u32be(0)])), 8, false, 800_000_000],
    ["PNG whose animation control follows its image data", bytes(animatedPng(), pngChunk("acTL", [...u32be(8), ...u32be(0)])), 1, false, 100_000_000],
    ["animated WebP", animatedWebp(5), 5, false, 500_000_000],
    ["progressive JPEG", jpeg(sof(0xc2, 10000, 10000)), 1, true, 300_000_000],
    ["baseline JPEG", jpeg(sof(0xc0, 10000, 10000)), 1, false, 100_000_000],
  ])("%s", (_, data, frames, progressive, pixels) => {
    const size = readPictureSize(data);
    expect(size).toMatchObject({ frames, progressive });
    expect(pixelsOf(size!)).toBe(pixels);
  });

  it.each([
    // Not pictures of these formats: nothing to bound.
    ["an SVG drawing", bytes('<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>')],
    ["text", bytes("hello")],
    ["nothing", new Uint8Array(0)],
    ["a RIFF file that is no WebP", bytes("RIFF", u32le(4), "WAVE")],
    ["an ISO media file of another brand", bytes(box("ftyp", bytes("heic", u32be(0), "mif1")), box("meta", [0, 0, 0, 0], box("iprp", box("ipco", ispe(9, 9)))))],
    // Cut short inside the header.
    ["PNG cut inside its header", png(100, 100).slice(0, 20)],
    ["JPEG cut before its frame", jpeg(segment(0xe0, new Array(40).fill(0))).slice(0, 30)],
    ["GIF cut inside its screen", gif([10, 10]).slice(0, 9)],
    ["WebP cut inside its header", riff("VP8X", [0, 0, 0, 0, ...u24le(9), ...u24le(9)]).slice(0, 26)],
    ["TIFF whose directory lies past the end", tiff(true, [[256, 3, 5], [257, 3, 5]]).slice(0, 12)],
    ["icon whose directory is cut", bytes([0, 0, 1, 0], u16le(3), icoEntry(16, 16, 0))],
    // Headers that lie.
    ["PNG whose first chunk is no header", png(100, 100).map((b, i) => (i === 12 ? 0x41 : b))],
    ["PNG whose header has the wrong length", png(100, 100, 12)],
    ["PNG of zero width", png(0, 100)],
    ["JPEG whose segment runs past the end", bytes([0xff, 0xd8], [0xff, 0xe0, 0xff, 0xf0, 1, 2], sof(0xc0, 100, 100))],
    ["JPEG whose segment length is under two", bytes([0xff, 0xd8], [0xff, 0xe0, 0, 1], sof(0xc0, 100, 100))],
    ["JPEG whose scan begins before any frame", jpeg(segment(0xda, [0, 0]), sof(0xc0, 100, 100))],
    ["JPEG of zero height (left to a later line count)", jpeg(sof(0xc0, 100, 0))],
    ["BMP of negative width", bmp(-5, 5)],
    ["AVIF whose box claims more than the file", bytes(box("ftyp", bytes("avif", u32be(0))), u32be(1 << 30), "meta", ispe(9, 9))],
  ])("none for %s", (_, data) => {
    expect(readPictureSize(data)).toBeNull();
  });
});
