// The package the workbook reader is given: the file's own, or a copy whose parts hold no more
// text than the viewer shows. Every cell text past MAX_CELL_CHARS is cut there (see cellTexts),
// and a large shared-text part keeps only the texts that shown cells use, the others emptied in
// place so that every text keeps its number. Which texts the shown cells use is learnt by
// reading a copy whose shared texts are their own numbers: what the viewer shows of a sheet
// depends only on where its cells are, never on their texts. Parts are read and written a slice
// at a time; the file's whole inflated text is never held.
import { readZipDirectory, type ZipDirectoryEntry } from "../zip/centralDirectory";
import { ContentsWriter, replaceEntries, streamEntry, type NewContents } from "../zip/rewriteEntries";
import { MAX_CELL_CHARS, TextCutter, type TextFate } from "./cellTexts";
import { SHARED_TEXTS } from "./sharedStrings";

/**
 * Bytes of a shared-text part past which it keeps only the texts shown cells use. Below this the
 * reader takes the whole table in at a small cost, and learning the shown texts would read the
 * workbook twice.
 */
export const SHOWN_TEXTS_ONLY_PAST = 4 * 1024 * 1024;

/** The package the reader is given, and the whole length of each cut text by its cut's number. */
export interface ReducedPackage {
  data: Uint8Array;
  cuts: number[];
}

const XML_PART = /\.xml$/i;

const keepAll = (): TextFate => "keep";

/**
 * The package for the reader. `shownNumbers` reads a package whose shared texts are their own
 * numbers and gives the numbers its shown cells hold (any other number too, at no harm).
 */
export function reducePackage(
  data: Uint8Array,
  shownNumbers: (numbered: Uint8Array) => ReadonlySet<number>,
  shownOnlyPast = SHOWN_TEXTS_ONLY_PAST,
): ReducedPackage {
  const entries = readZipDirectory(data);
  const cuts: number[] = [];
  const replaced = new Map<string, NewContents>();
  const rewritten = (entry: ZipDirectoryEntry, part: "sheet" | "shared", fate: (text: number) => TextFate): NewContents | null => {
    if (fate === keepAll) {
      // Every character takes at least a byte: a part this small holds no text to cut.
      if (entry.size <= MAX_CELL_CHARS) return null;
      // A first pass tells whether the part changes at all: most parts are copied as they are
      // stored. A table whose texts are numbered or emptied always changes.
      const probe = new TextCutter(part, fate, [], null);
      streamEntry(data, entry, (chunk, final) => probe.push(chunk, final));
      if (!probe.changed) return null;
    }
    const writer = new ContentsWriter();
    const cutter = new TextCutter(part, fate, cuts, writer.write);
    streamEntry(data, entry, (chunk, final) => cutter.push(chunk, final));
    return writer.finish();
  };

  const shared = entries.filter((entry) => SHARED_TEXTS.test(entry.name));
  for (const entry of entries) {
    if (!XML_PART.test(entry.name) || SHARED_TEXTS.test(entry.name)) continue;
    const contents = rewritten(entry, "sheet", keepAll);
    if (contents !== null) replaced.set(entry.name, contents);
  }
  const large = shared.filter((entry) => entry.size > shownOnlyPast);
  let shown: ReadonlySet<number> = new Set();
  if (large.length > 0) {
    const numbered = new Map(replaced);
    for (const entry of large) {
      const contents = rewritten(entry, "shared", () => "number");
      if (contents !== null) numbered.set(entry.name, contents);
    }
    shown = shownNumbers(replaceEntries(data, entries, numbered));
  }
  for (const entry of shared) {
    const fate = large.includes(entry) ? (text: number): TextFate => (shown.has(text) ? "keep" : "empty") : keepAll;
    const contents = rewritten(entry, "shared", fate);
    if (contents !== null) replaced.set(entry.name, contents);
  }
  return { data: replaced.size === 0 ? data : replaceEntries(data, entries, replaced), cuts };
}
