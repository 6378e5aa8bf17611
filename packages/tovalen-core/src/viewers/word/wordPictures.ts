// The pictures of a Word document, each admitted before the converter turns it into a data URL
// and the web view decodes it: by its bytes before it is inflated, then by the size its header
// declares. A picture past its own pixel bound, past the document's, or past what the estimate
// leaves is left out with a placeholder that says why; the document is still shown.
import { DOCUMENT_PIXEL_LIMIT, PICTURE_PIXEL_LIMIT, pixelsOf } from "../pictureBudget";
import type { PictureSize } from "../pictureHeader";
import { COST_PER_PICTURE_BYTE, COST_PER_PIXEL, type CostAccount } from "./wordCost";

export interface PictureLimits {
  /** Pixels one picture may decode to. */
  picturePixels: number;
  /** Pixels all the document's pictures may decode to together. */
  documentPixels: number;
}

export const PICTURE_LIMITS: PictureLimits = { picturePixels: PICTURE_PIXEL_LIMIT, documentPixels: DOCUMENT_PIXEL_LIMIT };

const OVER_TOTAL = "图片未显示：文档的图片超出预览总量";

/** A picture left out of the preview; `placeholder` says why, in place of the picture. */
export class PictureLeftOut extends Error {
  override name = "PictureLeftOut";
  constructor(readonly placeholder: string) {
    super(placeholder);
  }
}

/** The pictures of one conversion, charged to its account. */
export class PictureBudget {
  private pixels = 0;
  /** Pictures left out so far. */
  leftOut = 0;

  constructor(
    private readonly account: CostAccount,
    private readonly limits: PictureLimits = PICTURE_LIMITS,
  ) {}

  /** Throws PictureLeftOut when a picture of `bytes` bytes cannot fit, before it is inflated. */
  admitData(bytes: number): void {
    if (!this.account.fits(bytes * COST_PER_PICTURE_BYTE)) this.leaveOut(OVER_TOTAL);
  }

  /**
   * Throws PictureLeftOut when the picture does not fit; otherwise charges it. A picture of no
   * raster format the header reader knows (`size` null) decodes to nothing the web view shows
   * and is charged for its bytes alone.
   */
  admit(bytes: number, size: PictureSize | null): void {
    const pixels = size === null ? 0 : pixelsOf(size);
    if (size !== null && pixels > this.limits.picturePixels) this.leaveOut(`图片过大未显示：${size.width}×${size.height} 像素${size.frames > 1 ? ` ${size.frames} 帧` : ""}`);
    const cost = bytes * COST_PER_PICTURE_BYTE + pixels * COST_PER_PIXEL;
    if (this.pixels + pixels > this.limits.documentPixels || !this.account.fits(cost)) this.leaveOut(OVER_TOTAL);
    this.pixels += pixels;
    this.account.charge(cost);
  }

  private leaveOut(placeholder: string): never {
    this.leftOut++;
    throw new PictureLeftOut(placeholder);
  }
}
