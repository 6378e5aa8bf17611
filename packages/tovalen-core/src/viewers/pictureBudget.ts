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

export const pixelsOf = ({ width, height }: Pick<PictureSize, "width" | "height">) => width * height;

/** Why a picture of `size` is not decoded, or null when it may be. */
export function pictureRefusal(size: PictureSize, limit: number = PICTURE_PIXEL_LIMIT): string | null {
  const pixels = pixelsOf(size);
  return pixels > limit ? `图片 ${size.width}×${size.height} 共 ${pixels} 像素，超过预览上限 ${limit} 像素` : null;
}
