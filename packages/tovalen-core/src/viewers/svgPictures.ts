// The pictures an SVG drawing carries inside itself as data: addresses. The drawing's own header
// says nothing of them, and the web view decodes each as it paints the drawing: a small drawing
// can hold pictures of millions of pixels. Their headers are read from the start of each
// embedded picture, and their pixels counted against the same bound as one picture's.
import { pixelsOf, PICTURE_PIXEL_LIMIT } from "./pictureBudget";
import { base64Head, HEAD_CHARS } from "./base64Head";
import { readPictureSize } from "./pictureHeader";

// An embedded picture's address, up to the start of its base64 data.
const DATA_PICTURE = /data:image\/[a-z0-9.+-]+;base64,/gi;
const BASE64_CHAR = /[A-Za-z0-9+/]/;

/** The pixels of the pictures an SVG drawing embeds as base64 data: addresses. */
export function svgEmbeddedPixels(bytes: Uint8Array): { pictures: number; pixels: number } {
  // Latin-1 keeps one character per byte: the addresses and base64 are ASCII.
  const text = new TextDecoder("latin1").decode(bytes);
  let pictures = 0;
  let pixels = 0;
  for (const match of text.matchAll(DATA_PICTURE)) {
    let head = "";
    for (let at = match.index + match[0].length; at < text.length && head.length < HEAD_CHARS; at++) {
      const c = text[at]!;
      if (BASE64_CHAR.test(c)) head += c;
      else if (c !== " " && c !== "\n" && c !== "\r" && c !== "\t") break;
    }
    const decoded = base64Head(head);
    const size = decoded && readPictureSize(decoded);
    if (!size) continue;
    pictures++;
    pixels += pixelsOf(size);
  }
  return { pictures, pixels };
}

/** Why an SVG drawing is not shown, or null when its embedded pictures are within the bound. */
export function svgRefusal(bytes: Uint8Array, limit: number = PICTURE_PIXEL_LIMIT): string | null {
  const { pictures, pixels } = svgEmbeddedPixels(bytes);
  return pixels > limit ? `SVG 图片内嵌 ${pictures} 张图片共 ${pixels} 像素，超过预览上限 ${limit} 像素` : null;
}
