// The package of a Word document as the converter reads it, and the conversion through it. Each
// part is inflated only when the converter asks for it, and its cost in page memory is estimated
// before the converter sees it (wordCost). A main document part past the bound is cut after the
// blocks that fit, so that a long document shows its start; pictures are bounded on their own
// (wordPictures) and one that does not fit becomes a placeholder. Only a document of which not
// even the first block fits fails, with DocumentTooLargeError.
/// <reference path="./mammothUnzip.d.ts" />
/// <reference path="./mammothXml.d.ts" />
import { inflateSync } from "fflate";
import mammoth from "mammoth";
import converterUnzip from "mammoth/lib/unzip.js";
import converterXml from "mammoth/lib/xml/index.js";

import { readPictureSize } from "../pictureHeader";
import { entryBytes, type ZipDirectoryEntry } from "../zip/centralDirectory";
import { CostAccount, partCost, WORD_COST_LIMIT } from "./wordCost";
import { boundFieldCodes } from "./wordFieldCode";
import { cutDocumentBody, measurePart } from "./wordPartSize";
import { markDocument } from "./wordDocumentMarks";
import { marksAsHtml, MARK_STYLE_MAP } from "./wordLabelHtml";
import { WordNumbering } from "./wordNumbering";
import { PictureBudget, PictureLeftOut, PICTURE_LIMITS, type PictureLimits } from "./wordPictures";
import { RUBY_STYLE_MAP } from "./wordRuby";
import { documentStart, FIRST_SEGMENT_CHARS, SEGMENT_CHARS, segmentable, segmentDocument } from "./wordSegments";
import { withSimpleFieldResults } from "./wordSimpleFields";
import { withoutUnreadMarkup } from "./wordUnread";
import { rootName } from "./wordXmlText";

export { DocumentTooLargeError } from "./wordCost";

/** The converted document, and what of it the preview left out. */
export interface WordConversion {
  html: string;
  /** Set when the main document was cut: the blocks of its body shown, and their share of its bytes. */
  cut?: { blocks: number; shownFraction: number };
  /** Pictures shown as placeholders. */
  picturesLeftOut: number;
}

export interface WordLimits {
  /** Estimated page memory for the whole document: text, structure and pictures. */
  cost: number;
  pictures: PictureLimits;
  /** Characters of the main document's body converted at once (documentSegments). */
  segmentChars?: number;
}

const LIMITS: WordLimits = { cost: WORD_COST_LIMIT, pictures: PICTURE_LIMITS };

/** What the converter asks of an opened package. */
interface WordPackage {
  exists(name: string): boolean;
  read(name: string, encoding?: string): Promise<Uint8Array | string>;
}

// In the browser the converter opens a package only from an ArrayBuffer, with a reader of its
// own that inflates whatever it is asked for. Its opener is taught to take an opened package as
// well (`file`), as its build for Node does, so that every read goes through openWordPackage.
const openZip = converterUnzip.openZip;
converterUnzip.openZip = (options) => ("file" in options ? Promise.resolve(options.file) : openZip(options));

// Every part the converter reads into its element tree has its field instructions bounded.
const readXml = converterXml.readString;
converterXml.readString = (text, namespaces) => {
  const read = readXml(text, namespaces);
  return text.includes("instrText") ? read.then(boundFieldCodes) : read;
};

// What the reader keeps for the main document part, whose text is given in segments.
const DOCUMENT = "\u0000document";

// The part where the converter looks for a style map of the file's own; the reader never offers it.
const STYLE_MAP_PART = "mammoth/style-map";

// The styles part the converter reads when the document names none that the package holds. Its
// reading of a missing one knows no table styles, so a table that names a style fails on it: a
// package without one is given this empty part there.
const STYLES_PART = "word/styles.xml";
const EMPTY_STYLES = '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>';

function base64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  // A multiple of 3 bytes per piece, so that only the last piece is padded.
  for (let at = 0; at < bytes.byteLength; at += 0x6000) {
    pieces.push(btoa(String.fromCharCode(...bytes.subarray(at, at + 0x6000))));
  }
  return pieces.join("");
}

/**
 * The package over `bytes`, whose `entries` have been checked to inflate to their recorded
 * sizes, and the report of what it left out. A part read as text is charged by its bytes and
 * elements: past the bound a main document is cut, any other part (or a main document of which
 * no block fits) rejects with DocumentTooLargeError. A picture read (as bytes or base64) that
 * does not fit rejects with PictureLeftOut.
 */
function openWordPackage(bytes: Uint8Array, entries: readonly ZipDirectoryEntry[], limits: WordLimits, isCurrent: () => boolean) {
  const byName = new Map(entries.filter((entry) => entry.name !== STYLE_MAP_PART).map((entry) => [entry.name, entry]));
  const account = new CostAccount(limits.cost);
  const pictures = new PictureBudget(account, limits.pictures);
  const report: Omit<WordConversion, "html"> = { picturesLeftOut: 0 };

  const inflate = (entry: ZipDirectoryEntry) => {
    const stored = entryBytes(bytes, entry);
    return entry.method === 0 ? stored.slice() : inflateSync(stored, { out: new Uint8Array(entry.size) });
  };

  // The converter reads the style and numbering parts before the main document; the document's
  // numbered paragraphs are labelled from them, and what it would leave out is marked.
  const definitions: { styles?: string; numbering?: string } = {};
  // Parts of text the converter reads are given it with simple fields as their stored results
  // (wordSimpleFields) and without the markup it does not read. The
  // main document is given in segments, one per conversion (see convertWordPackage).
  // `rest`, when set, makes the segments after the first: a long document's first segment is
  // made from its start alone, so that it is shown before the rest has been labelled and cut.
  const segments: { all: string[]; current: number; rest: (() => void) | null } = { all: [], current: 0, rest: null };
  const most = limits.segmentChars ?? SEGMENT_CHARS;
  const first = Math.min(most, FIRST_SEGMENT_CHARS);
  // Labels, then the markup the converter does not read taken out, then the segments.
  const segmented = (text: string, sizes: { most: number; first: number; firstBlocks?: number }) =>
    segmentDocument(withoutUnreadMarkup(markDocument(text, new WordNumbering(definitions.numbering, definitions.styles))), sizes);
  const marked = (read: string): string => {
    const text = withSimpleFieldResults(read);
    const root = rootName(text);
    if (root === "styles") definitions.styles = text;
    else if (root === "numbering") definitions.numbering = text;
    else if (root === "document") {
      const start = text.length > most && segmentable(text) ? documentStart(text, 4 * first) : null;
      const head = start === null ? null : segmented(start, { most: first, first });
      if (head === null || head.firstBlocks === 0) {
        segments.all = segmented(text, { most, first }).segments;
        return DOCUMENT;
      }
      segments.all = [head.segments[0]!];
      segments.rest = () => {
        // The whole document cut after the same blocks: its first segment is the one shown.
        const whole = segmented(text, { most, first, firstBlocks: head.firstBlocks });
        // Never so: the start holds the same blocks as the whole's start. A document cut
        // otherwise would be shown with a part missing or twice.
        if (whole.firstBlocks !== head.firstBlocks) throw new Error("文档分段转换失败：开头的分段与全文不一致");
        segments.all = [head.segments[0]!, ...whole.segments.slice(1)];
      };
      return DOCUMENT;
    } else if (root === "footnotes" || root === "endnotes" || root === "comments") return withoutUnreadMarkup(text);
    return text;
  };

  const readText = (name: string, data: Uint8Array, encoding: string): string => {
    const size = measurePart(data);
    // A part whose markup cannot be followed is charged for the most elements its bytes can hold.
    const cost = partCost(size ?? { bytes: data.byteLength, elements: data.byteLength / 4, properties: 0 });
    if (account.fits(cost)) {
      account.charge(cost);
      return marked(new TextDecoder(encoding).decode(data));
    }
    const cut = cutDocumentBody(data, (kept) => account.fits(partCost(kept)));
    if (cut === null || cut.blocks === 0) throw account.tooLarge(cost, name);
    account.charge(partCost(cut.size));
    report.cut = { blocks: cut.blocks, shownFraction: cut.end / data.byteLength };
    return marked(new TextDecoder(encoding).decode(data.subarray(0, cut.end)) + cut.closing);
  };

  const readPicture = (entry: ZipDirectoryEntry, encoding?: string): Uint8Array | string => {
    try {
      pictures.admitData(entry.size);
      const data = inflate(entry);
      pictures.admit(data.byteLength, readPictureSize(data));
      return encoding === "base64" ? base64(data) : data;
    } finally {
      report.picturesLeftOut = pictures.leftOut;
    }
  };

  // A part of text is read, charged and marked once, whichever conversion of a segment asks for it.
  const texts = new Map<string, string>();
  const file: WordPackage = {
    exists: (name) => byName.has(name) || name === STYLES_PART,
    read: async (name, encoding) => {
      // A conversion nobody waits for any more reads, inflates and encodes nothing more.
      if (!isCurrent()) throw new Error("转换已被新的预览取代");
      const entry = byName.get(name);
      if (!entry && name === STYLES_PART && encoding !== undefined && encoding !== "base64") return EMPTY_STYLES;
      if (!entry) throw new Error(`找不到部件 ${name}`);
      if (encoding === undefined || encoding === "base64") return readPicture(entry, encoding);
      let text = texts.get(name);
      if (text === undefined) {
        text = readText(name, inflate(entry), encoding);
        texts.set(name, text);
      }
      return text === DOCUMENT ? segments.all[segments.current]! : text;
    },
  };
  return { file, report, segments };
}

// Pictures as inline data URLs, as the converter writes them by default; one left out becomes a
// picture without an address (the sanitiser drops the empty one) whose alternative text says
// why, which the column draws as a box.
const convertImage = mammoth.images.imgElement(async (image) => {
  try {
    return { src: `data:${image.contentType};base64,${await image.readAsBase64String()}` };
  } catch (failure) {
    if (failure instanceof PictureLeftOut) return { src: "", alt: failure.placeholder };
    throw failure;
  }
});

/**
 * The document in the package as the converter's HTML, every part read through openWordPackage
 * under `limits`, and what was left out. A style map of the file's own is never read. Rejects
 * with DocumentTooLargeError when not even the document's first block fits, and at its next
 * read of a part once `isCurrent` answers false (the user has moved on). Each segment's HTML is
 * given to `onSegment` as soon as it is converted, so that the document can be shown while the
 * rest converts; put side by side, the segments' HTML is the document's.
 */
export async function convertWordPackage(
  bytes: Uint8Array,
  entries: readonly ZipDirectoryEntry[],
  limits: WordLimits = LIMITS,
  isCurrent: () => boolean = () => true,
  onSegment: (html: string) => void = () => undefined,
): Promise<WordConversion> {
  const { file, report, segments } = openWordPackage(bytes, entries, limits, isCurrent);
  // The converter's type declarations know only its documented inputs. Its option for the
  // file's own style map is off as well.
  const input = { file } as unknown as { arrayBuffer: ArrayBuffer };
  const options = { includeEmbeddedStyleMap: false, styleMap: [...RUBY_STYLE_MAP, ...MARK_STYLE_MAP], convertImage };
  // The first conversion reads the main document and cuts it into segments; each further one
  // converts the next segment, and what the converter built for the one before is let go.
  const html: string[] = [];
  do {
    html.push((await mammoth.convertToHtml(input, options)).value);
    onSegment(marksAsHtml(html[html.length - 1]!));
    segments.current++;
    const rest = segments.rest;
    segments.rest = null;
    if (rest) {
      if (!isCurrent()) throw new Error("转换已被新的预览取代");
      rest();
    }
  } while (segments.current < segments.all.length);
  return { html: marksAsHtml(html.join("")), ...report };
}
