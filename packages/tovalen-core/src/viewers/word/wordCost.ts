// What converting a Word document costs the page, estimated from the parts the converter reads
// before it builds anything from them. The converter parses every element of a part into two
// trees and builds the document from them; it writes HTML that is parsed again to be sanitised
// and again to be shown and laid out; a picture becomes a data URL that is copied as text several
// times, then decoded. The cost follows what is read, not the package's size (a 160 KB file
// whose document part inflates to 64 MiB took the page to gigabytes).
import { mib } from "../zip/officePackage";
import type { PartSize } from "./wordPartSize";

// Page memory (web process, over the page's own) as measured in the window when the converter
// ran on the page's thread, per byte of a part read as text, per element that becomes part of
// the document, and per property element (inside pPr, rPr and their kin): 16 MiB of text in one
// paragraph +322 MiB; 50,000 one-letter paragraphs (150,000 elements) +752 MiB; 200,000 empty
// paragraphs +645 MiB; 20,000 table cells (81,000 elements) +476 MiB; 3,600 formatted paragraphs
// of ten runs (75,600 elements, 302,000 properties, 13.6 MB) +1,072 MiB; a 195-page manual
// (32,000 elements, 164,000 properties, 7 MB) +548 MiB.
// The converter now runs in a worker that is ended before the document is put into the page, so
// what it alone builds and drops (the properties) no longer adds to what the page holds: a
// property is charged half as much. mammoth alone in Node on the same files peaks at 652 MB and
// 388 MB, below the estimates of 953 MB and 458 MB; a 500-page bid document (63,000 elements,
// 313,000 properties, 13.3 MB, fifty pictures of 800 × 600) is estimated at about 1,000 MiB and
// shown whole, while the bombs above stay past the bound.
export const COST_PER_BYTE = 20;
export const COST_PER_ELEMENT = 6000;
export const COST_PER_PROPERTY = 750;
// Per byte of a picture, read and turned into a data URL (pictures of 16 and 64 MiB +310 and
// +920 MB), and per pixel it decodes to.
export const COST_PER_PICTURE_BYTE = 14;
export { DECODED_BYTES_PER_PIXEL as COST_PER_PIXEL } from "../pictureBudget";

/**
 * Estimated page memory one document may take, its text, structure and pictures together: with
 * the page's own, about 1.4 GB in the web process at most.
 */
export const WORD_COST_LIMIT = 1152 * 1024 * 1024;

export const partCost = ({ bytes, elements, properties }: PartSize) =>
  bytes * COST_PER_BYTE + elements * COST_PER_ELEMENT + properties * COST_PER_PROPERTY;

/** Not even the start of the document fits the preview. */
export class DocumentTooLargeError extends Error {
  override name = "DocumentTooLargeError";
}

/** The running estimate of one conversion against its bound. */
export class CostAccount {
  spent = 0;

  constructor(readonly limit: number) {}

  fits(cost: number): boolean {
    return this.spent + cost <= this.limit;
  }

  charge(cost: number): void {
    this.spent += cost;
  }

  /** The refusal of a part whose cost does not fit. */
  tooLarge(cost: number, part: string): DocumentTooLargeError {
    return new DocumentTooLargeError(`转换该文档预计至少需要 ${mib(this.spent + cost)} 内存，超过预览上限 ${mib(this.limit)}（在部件 ${part} 处）`);
  }
}
