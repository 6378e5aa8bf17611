// A Word document's bytes turned into what the preview shows: the converter's HTML in top-level
// blocks, the document's plain text, and what was left out. Nothing here needs the page's
// document, so it runs in a worker (docxWorker) and the page's thread never waits on it.
import { topLevelBlocks } from "./wordBlocks";
import { checkBoxesAsText, docxPlainText } from "./wordText";
import { checkOfficePackage } from "../zip/officePackage";
import { convertWordPackage, type WordConversion } from "./wordPackage";

/** A converted document, not yet sanitised: only plain data, so that it can leave a worker. */
export interface ConvertedDocx {
  /** The converter's HTML, its check boxes as characters, cut into top-level blocks. */
  blocks: string[];
  /** The document's plain text, for its unit. */
  text: string;
  leftOut: Omit<WordConversion, "html">;
}

/** Converts the package in `data`; rejects as the package check and the converter do. */
export async function convertDocx(data: Uint8Array, isCurrent: () => boolean = () => true): Promise<ConvertedDocx> {
  const entries = await checkOfficePackage(data, isCurrent);
  const { html, ...leftOut } = await convertWordPackage(data, entries, undefined, isCurrent);
  const shown = checkBoxesAsText(html);
  return { blocks: topLevelBlocks(shown), text: docxPlainText(shown), leftOut };
}
