// The Word viewer's pipeline, top to bottom: a document's bytes turned into what the preview
// shows (the converter's HTML in top-level blocks, the document's plain text, and what was left
// out). Nothing here needs the page's document, so it runs in a worker (wordWorker, started by
// wordConverter) and the page's thread never waits on it. The stages, in order:
//   package     checkOfficePackage (zip/officePackage): every entry inflates to its recorded size.
//   conversion  convertWordPackage (wordPackage): the converter reads the package's parts as it
//               needs them, each part of text passing on its way through
//     pre-pass    measurePart, cutDocumentBody (wordPartSize; charged by wordCost),
//     labels      markDocument (wordDocumentMarks) with WordNumbering (wordNumbering), for the
//                 main document, then withoutUnreadMarkup (wordUnread),
//     segments    segmentDocument (wordSegments): the main document converted a few blocks at a
//                 time, cut only where the HTML stays that of the whole; a long one's first
//                 segment made from its start alone (documentStart), before the rest is labelled,
//               and pictures through wordPictures, rubies through wordRuby, field
//               instructions bounded by wordFieldCode; the labels' runs become HTML in
//               marksAsHtml (wordLabelHtml).
//   pieces      checkBoxesAsText, docxPlainText (wordText) and topLevelBlocks (wordBlocks) here;
//               on the page, useDocxPieces (wordPieces) sanitises (wordHtml) and inserts them.
import { topLevelBlocks } from "./wordBlocks";
import { withTableSlices } from "./wordTableRows";
import { checkBoxesAsText, docxPlainText } from "./wordText";
import { checkOfficePackage } from "../zip/officePackage";
import { convertWordPackage, type WordConversion } from "./wordPackage";

/** A converted document, not yet sanitised: only plain data, so that it can leave a worker. */
export interface ConvertedDocx {
  /** The converter's HTML, its check boxes as characters, cut into top-level blocks, a long table into slices of its rows. */
  blocks: string[];
  /** The document's plain text, for its unit. */
  text: string;
  leftOut: Omit<WordConversion, "html">;
}

/**
 * Converts the package in `data`; rejects as the package check and the converter do. The
 * blocks of each segment of the document are given to `onBlocks` as soon as it is converted,
 * so that its start can be shown while the rest converts; the result's blocks are all of them.
 */
export async function convertDocx(
  data: Uint8Array,
  isCurrent: () => boolean = () => true,
  onBlocks: (blocks: string[]) => void = () => undefined,
): Promise<ConvertedDocx> {
  const entries = await checkOfficePackage(data, isCurrent);
  const blocks: string[] = [];
  const { html, ...leftOut } = await convertWordPackage(data, entries, undefined, isCurrent, (segment) => {
    const segmentBlocks = withTableSlices(topLevelBlocks(checkBoxesAsText(segment)));
    for (const block of segmentBlocks) blocks.push(block);
    onBlocks(segmentBlocks);
  });
  return { blocks, text: docxPlainText(checkBoxesAsText(html)), leftOut };
}
