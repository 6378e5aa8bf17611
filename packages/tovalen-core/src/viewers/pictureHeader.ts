// The size a picture will have once decoded, read from its header before any decoder sees it:
// the decoders allocate width × height pixels from these few bytes, whatever the rest of the
// file holds, so a picture of a megabyte can ask for gigabytes. Every raster format the web view
// decodes is read here (PNG, JPEG, GIF, BMP, ICO, WebP, AVIF), with TIFF and Photoshop as well.
// Each reader follows its decoder where the decoder is lenient (fill and stray bytes between JPEG
// markers, a GIF whose first frame is larger than its screen, a top-down BMP), so that no picture
// the web view would decode escapes with a smaller size than the one it is decoded at. An
// animation's frames are counted and a progressive JPEG is told, as each costs more decoded.

export type PictureFormat = "png" | "jpeg" | "gif" | "bmp" | "ico" | "webp" | "avif" | "tiff" | "psd";

export interface PictureSize {
  format: PictureFormat;
  width: number;
  height: number;
  /** The frames of an animation (animated PNG, GIF, WebP), each kept decoded while it plays; 1 for a still picture. */
  frames: number;
  /** A progressive JPEG, whose decoder holds every coefficient until the last scan. */
  progressive: boolean;
}

type Measured = { width: number; height: number; frames?: number; progressive?: boolean };
type Reader = (bytes: Uint8Array, view: DataView) => Measured | null;

const startsWith = (bytes: Uint8Array, at: number, signature: readonly number[]) =>
  bytes.length >= at + signature.length && signature.every((value, i) => bytes[at + i] === value);
const ascii = (bytes: Uint8Array, at: number, length: number) =>
  bytes.length >= at + length ? String.fromCharCode(...bytes.subarray(at, at + length)) : "";
const positive = (width: number, height: number) => (width > 0 && height > 0 ? { width, height } : null);

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// The first chunk must be a 13-byte IHDR; later frames of an animation lie within it, and an
// animation control before the image data counts them.
const readPng: Reader = (bytes, view) => {
  if (bytes.length < 24 || view.getUint32(8) !== 13 || ascii(bytes, 12, 4) !== "IHDR") return null;
  const size = positive(view.getUint32(16), view.getUint32(20));
  if (size === null) return null;
  for (let at = 8; at + 12 <= bytes.length; at += 12 + view.getUint32(at)) {
    const type = ascii(bytes, at + 4, 4);
    if (type === "IDAT") break;
    if (type === "acTL") return { ...size, frames: Math.max(view.getUint32(at + 8), 1) };
  }
  return size;
};

// Markers are walked as the decoder walks them: bytes other than 0xFF before a marker are
// skipped, as are fill bytes; a segment's length counts its own two bytes. The first start of
// frame (any SOFn but DHT, JPG and DAC) gives the size; scan data or the end before it, none.
const readJpeg: Reader = (bytes, view) => {
  let at = 2;
  while (at < bytes.length) {
    if (bytes[at] !== 0xff) {
      at++;
      continue;
    }
    while (at < bytes.length && bytes[at] === 0xff) at++;
    if (at >= bytes.length) return null;
    const marker = bytes[at++]!;
    if (marker === 0x00 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker === 0xd8 || marker === 0xd9 || marker === 0xda) return null;
    if (at + 2 > bytes.length) return null;
    const length = view.getUint16(at);
    if (length < 2) return null;
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (isFrame) {
      if (length < 7 || at + 7 > bytes.length) return null;
      const size = positive(view.getUint16(at + 5), view.getUint16(at + 3));
      return size && { ...size, progressive: [0xc2, 0xc6, 0xca, 0xce].includes(marker) };
    }
    at += length;
  }
  return null;
};

// The logical screen, grown to hold the first frame when that frame is larger, as the web
// view's decoder does; a file without a frame keeps its screen. Every block is walked, as the
// decoder walks them, to count the frames.
const readGif: Reader = (bytes, view) => {
  if (bytes.length < 13) return null;
  let width = view.getUint16(6, true);
  let height = view.getUint16(8, true);
  const flags = bytes[10]!;
  let at = 13 + (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
  let frames = 0;
  // Sub-blocks each led by its length, up to an empty one.
  const skipSubBlocks = () => {
    while (at < bytes.length && bytes[at] !== 0) at += bytes[at]! + 1;
    at++;
  };
  while (at < bytes.length) {
    const block = bytes[at]!;
    if (block === 0x2c) {
      if (at + 10 > bytes.length) break;
      if (frames === 0) {
        width = Math.max(width, view.getUint16(at + 1, true) + view.getUint16(at + 5, true));
        height = Math.max(height, view.getUint16(at + 3, true) + view.getUint16(at + 7, true));
      }
      frames++;
      const local = bytes[at + 9]!;
      at += 10 + (local & 0x80 ? 3 << ((local & 7) + 1) : 0) + 1; // the descriptor, its colours, the code size
      skipSubBlocks();
    } else if (block === 0x21) {
      at += 2; // an extension's introducer and label
      skipSubBlocks();
    } else {
      break;
    }
  }
  const size = positive(width, height);
  return size && { ...size, frames: Math.max(frames, 1) };
};

// The bitmap's info header: the old 12-byte form holds 16-bit sizes; the others signed 32-bit
// ones, a negative height meaning rows stored top down.
function readDib(view: DataView, at: number): { width: number; height: number } | null {
  if (at + 8 > view.byteLength) return null;
  const headerSize = view.getUint32(at, true);
  if (headerSize === 12) return positive(view.getUint16(at + 4, true), view.getUint16(at + 6, true));
  if (headerSize < 16 || at + 12 > view.byteLength) return null;
  return positive(view.getInt32(at + 4, true), Math.abs(view.getInt32(at + 8, true)));
}

const readBmp: Reader = (_, view) => readDib(view, 14);

// An icon or cursor holds several images; the decoder shows the largest, and an image stored as
// PNG may be any size, whatever its directory entry says (0 stands for 256). The largest size
// found across entries and the images they hold counts.
const readIco: Reader = (bytes, view) => {
  if (bytes.length < 6) return null;
  const count = view.getUint16(4, true);
  if (count === 0) return null;
  let best: { width: number; height: number } | null = null;
  const consider = (size: { width: number; height: number } | null) => {
    if (size && (!best || size.width * size.height > best.width * best.height)) best = size;
  };
  for (let i = 0; i < count; i++) {
    const entry = 6 + 16 * i;
    if (entry + 16 > bytes.length) return null;
    consider({ width: bytes[entry] || 256, height: bytes[entry + 1] || 256 });
    const offset = view.getUint32(entry + 12, true);
    if (startsWith(bytes, offset, PNG_SIGNATURE)) {
      consider(readPng(bytes.subarray(offset), new DataView(bytes.buffer, bytes.byteOffset + offset, bytes.length - offset)));
    } else {
      // A bitmap's height counts its colour and its mask rows: twice the picture's, an
      // overestimate that only small icons meet.
      consider(readDib(view, offset));
    }
  }
  return best;
};

// The first chunk: the extended header's canvas (each side stored less one, in 24 bits), or the
// lossy frame's or lossless bitstream's own size. The decoder refuses a still picture whose
// bitstream disagrees with its canvas, and an animation's frames lie within the canvas.
const readWebp: Reader = (bytes, view) => {
  if (ascii(bytes, 8, 4) !== "WEBP") return null;
  const chunk = ascii(bytes, 12, 4);
  if (chunk === "VP8X") {
    if (bytes.length < 30) return null;
    const u24 = (at: number) => bytes[at]! | (bytes[at + 1]! << 8) | (bytes[at + 2]! << 16);
    const size = positive(u24(24) + 1, u24(27) + 1);
    if (size === null || !(bytes[20]! & 0x02)) return size;
    // An animation: each ANMF chunk is a frame.
    let frames = 0;
    for (let at = 12; at + 8 <= bytes.length; at += 8 + view.getUint32(at + 4, true) + (view.getUint32(at + 4, true) & 1)) {
      if (ascii(bytes, at, 4) === "ANMF") frames++;
    }
    return { ...size, frames: Math.max(frames, 1) };
  }
  if (chunk === "VP8 ") {
    if (bytes.length < 30 || !startsWith(bytes, 23, [0x9d, 0x01, 0x2a])) return null;
    return positive(view.getUint16(26, true) & 0x3fff, view.getUint16(28, true) & 0x3fff);
  }
  if (chunk === "VP8L") {
    if (bytes.length < 25 || bytes[20] !== 0x2f) return null;
    const bits = view.getUint32(21, true);
    return positive((bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1);
  }
  return null;
};

// The boxes of an ISO media file, walked into the containers that hold sizes: the image spatial
// extents of the items (a grid's own extent included) and the tracks' headers of a sequence.
// The largest counts.
const AVIF_CONTAINERS: Readonly<Record<string, number>> = { meta: 4, iprp: 0, ipco: 0, moov: 0, trak: 0 };

const FTYP_REACH = 4096;

const readAvif: Reader = (bytes, view) => {
  // The brands: the major one and the compatible ones after the minor version, looked at no
  // further than a type box of real files reaches (a few brands), whatever its size claims.
  const typeEnd = Math.min(bytes.length, FTYP_REACH, view.byteLength >= 4 ? view.getUint32(0) : 0);
  const isAvif = (at: number) => ["avif", "avis"].includes(ascii(bytes, at, 4));
  let branded = isAvif(8);
  for (let at = 16; !branded && at + 4 <= typeEnd; at += 4) branded = isAvif(at);
  if (!branded) return null;
  let best: { width: number; height: number } | null = null;
  const consider = (width: number, height: number) => {
    if (width > 0 && height > 0 && (!best || width * height > best.width * best.height)) best = { width, height };
  };
  const walk = (from: number, to: number, depth: number) => {
    let at = from;
    while (at + 8 <= to && depth < 8) {
      let size = view.getUint32(at);
      const type = ascii(bytes, at + 4, 4);
      let body = at + 8;
      if (size === 1) {
        if (at + 16 > to) return;
        size = Number(view.getBigUint64(at + 8));
        body = at + 16;
      } else if (size === 0) {
        size = to - at;
      }
      if (size < body - at || at + size > to) return;
      const end = at + size;
      if (type === "ispe" && body + 12 <= end) {
        consider(view.getUint32(body + 4), view.getUint32(body + 8));
      } else if (type === "tkhd" && body + 4 <= end) {
        // Version 1 widens the times to 64 bits; the size is 16.16 fixed point at the end.
        const sizeAt = body + (bytes[body] === 1 ? 88 : 76);
        if (sizeAt + 8 <= end) consider(view.getUint32(sizeAt) >>> 16, view.getUint32(sizeAt + 4) >>> 16);
      } else if (type in AVIF_CONTAINERS) {
        walk(body + AVIF_CONTAINERS[type]!, end, depth + 1);
      }
      at = end;
    }
  };
  walk(0, bytes.length, 0);
  return best;
};

// The first image file directory's width (256) and length (257), each a short or a long.
const readTiff: Reader = (bytes, view) => {
  const little = bytes[0] === 0x49;
  if (bytes.length < 8) return null;
  const directory = view.getUint32(4, little);
  if (directory + 2 > bytes.length) return null;
  const count = view.getUint16(directory, little);
  let width = 0;
  let height = 0;
  for (let i = 0; i < count; i++) {
    const entry = directory + 2 + 12 * i;
    if (entry + 12 > bytes.length) return null;
    const tag = view.getUint16(entry, little);
    if (tag !== 256 && tag !== 257) continue;
    const type = view.getUint16(entry + 2, little);
    const value = type === 3 ? view.getUint16(entry + 8, little) : type === 4 ? view.getUint32(entry + 8, little) : 0;
    if (tag === 256) width = value;
    else height = value;
  }
  return positive(width, height);
};

// The composite image's size; its layers are counted by the Photoshop viewer itself.
const readPsd: Reader = (bytes, view) => (bytes.length < 26 ? null : positive(view.getUint32(18), view.getUint32(14)));

function formatOf(bytes: Uint8Array): [PictureFormat, Reader] | null {
  if (startsWith(bytes, 0, PNG_SIGNATURE)) return ["png", readPng];
  if (startsWith(bytes, 0, [0xff, 0xd8, 0xff])) return ["jpeg", readJpeg];
  if (ascii(bytes, 0, 6) === "GIF87a" || ascii(bytes, 0, 6) === "GIF89a") return ["gif", readGif];
  if (ascii(bytes, 0, 2) === "BM") return ["bmp", readBmp];
  if (startsWith(bytes, 0, [0, 0, 1, 0]) || startsWith(bytes, 0, [0, 0, 2, 0])) return ["ico", readIco];
  if (ascii(bytes, 0, 4) === "RIFF") return ["webp", readWebp];
  if (ascii(bytes, 4, 4) === "ftyp") return ["avif", readAvif];
  if (startsWith(bytes, 0, [0x49, 0x49, 0x2a, 0x00]) || startsWith(bytes, 0, [0x4d, 0x4d, 0x00, 0x2a])) return ["tiff", readTiff];
  if (ascii(bytes, 0, 4) === "8BPS") return ["psd", readPsd];
  return null;
}

/**
 * The format and decoded size of the picture in `bytes`, from its header alone; null for bytes
 * that are no picture of these formats (a vector drawing, text) and for a header that is cut
 * short or damaged, which no decoder can read a size from either.
 */
export function readPictureSize(bytes: Uint8Array): PictureSize | null {
  const found = formatOf(bytes);
  if (found === null) return null;
  const [format, read] = found;
  const size = read(bytes, new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  if (size === null) return null;
  return { format, width: size.width, height: size.height, frames: size.frames ?? 1, progressive: size.progressive ?? false };
}
