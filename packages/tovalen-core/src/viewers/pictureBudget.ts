// What decoded pictures may cost the page. A decoder turns each pixel into four bytes however
// small the file, and the web view keeps a decoded picture as long as it may be painted again:
// the picture viewer, the Word preview and the Photoshop viewer all count pixels against these
// bounds before anything is decoded.
import type { PictureSize } from "./pictureHeader";

/** Pixels one picture may decode to: 100 million, 400 MB of decoded colour. */
export const PICTURE_PIXEL_LIMIT = 100_000_000;

/** Pixels all the pictures of one document may decode to together. */
export const DOCUMENT_PIXEL_LIMIT = 100_000_000;

/** Bytes a decoded pixel takes (red, green, blue and alpha). */
export const DECODED_BYTES_PER_PIXEL = 4;

/** The picture would decode past the preview's bound. */
export class PictureTooLargeError extends Error {
  override name = "PictureTooLargeError";
}

/**
 * A progressive JPEG's weight: its decoder holds a coefficient of two bytes for each of up to
 * three samples of every pixel until the last scan, beside the pixel's four decoded bytes.
 */
export const PROGRESSIVE_WEIGHT = 3;

/** The pixels a picture decodes to: its area for every frame, weighed for a progressive JPEG. */
export const pixelsOf = ({ width, height, frames = 1, progressive = false }: Pick<PictureSize, "width" | "height"> & Partial<PictureSize>) =>
  width * height * frames * (progressive ? PROGRESSIVE_WEIGHT : 1);

/** Why a picture of `size` is not decoded, or null when it may be. */
export function pictureRefusal(size: PictureSize, limit: number = PICTURE_PIXEL_LIMIT): string | null {
  const pixels = pixelsOf(size);
  const frames = size.frames > 1 ? ` ${size.frames} 帧` : "";
  const weighed = size.progressive ? "（渐进式）" : "";
  return pixels > limit ? `图片 ${size.width}×${size.height}${frames}${weighed} 共 ${pixels} 像素，超过预览上限 ${limit} 像素` : null;
}
