// A main document part cut into documents of a few of its blocks each, for the converter to
// convert one after another. The converter holds some 40 bytes for each byte of the part it
// converts, all at once; in segments it holds one segment's worth, and the segments' HTML put
// side by side is the document's. Each segment is the part's own start up to and including its
// body's start tag, a run of whole blocks of the body, and the part's own end from the body's
// end tag.

import { readAttributes, scanTags, type TextTag } from "./wordXmlText";

/** Text of the body per segment: the converter holds some 40 MB for it. */
export const SEGMENT_CHARS = 1 << 20;
/**
 * Text of the body in the first segment: the start of a long document is shown once it is
 * converted, which takes a fraction of a second for this much where a whole segment takes
 * seconds.
 */
export const FIRST_SEGMENT_CHARS = 1 << 16;

// What the converter skips with all it holds: the first choice of alternate content, deleted
// runs and runs moved away.
const SKIPPED = new Set(["Choice", "del", "moveFrom"]);

/**
 * What the converter carries from one paragraph to the next, followed tag by tag, so that a
 * cut is made only where nothing is carried. The converter joins the runs of a paragraph whose
 * mark is deleted to the next paragraph it reads, and a field (a hyperlink's among them) runs
 * from its begin character to its end character across paragraphs. A paragraph whose mark was
 * moved away is not cut after either: it joins the next paragraph as a deleted one does.
 */
function carriedAcross(text: string) {
  const open: string[] = [];
  const paragraphs: { joined: boolean; decided: boolean; read: boolean }[] = [];
  let skipped = 0;
  let fields = 0;
  // Whether runs of a paragraph whose mark is deleted wait for the next paragraph read.
  let waiting = false;
  // The converter decides a paragraph by its properties, before it reads its content.
  const decide = (paragraph: (typeof paragraphs)[number]) => {
    if (paragraph.decided) return;
    paragraph.decided = true;
    if (paragraph.read) waiting = paragraph.joined;
  };
  return {
    /** Whether a cut right after the tags seen so far changes nothing the converter writes. */
    get clear() {
      return !waiting && fields === 0;
    },
    see(tag: TextTag) {
      const paragraph = paragraphs[paragraphs.length - 1];
      if (tag.closing) {
        const name = open.pop();
        if (SKIPPED.has(name ?? "")) skipped--;
        if (name === "pPr" && open[open.length - 1] === "p" && paragraph) decide(paragraph);
        if (name === "p" && paragraph) {
          decide(paragraph);
          // What a paragraph joined to the next held goes with it, whatever it held.
          if (paragraph.read && paragraph.joined) waiting = true;
          paragraphs.pop();
        }
        return;
      }
      if (paragraph && open[open.length - 1] === "p" && tag.name !== "pPr") decide(paragraph);
      if ((tag.name === "del" || tag.name === "moveFrom") && open.at(-1) === "rPr" && open.at(-2) === "pPr" && open.at(-3) === "p" && paragraph) {
        paragraph.joined = true;
      }
      if (tag.name === "fldChar" && skipped === 0) {
        const type = readAttributes(text, tag).fldCharType;
        if (type === "begin") fields++;
        else if (type === "end" && fields > 0) fields--;
      }
      if (tag.empty) return;
      if (tag.name === "p") paragraphs.push({ joined: false, decided: false, read: skipped === 0 });
      if (SKIPPED.has(tag.name)) skipped++;
      open.push(tag.name);
    },
  };
}

/**
 * Walks the body of a main document part: `see` is given each tag inside it, in order, and
 * `ended` the end of each of its top-level blocks, with where the body's content starts;
 * `ended` answers false to stop. Answers where the body's content starts and ends, -1 for
 * what was not reached (no body, or a walk stopped before its end).
 */
function walkBody(
  text: string,
  see: (tag: TextTag) => void,
  ended: (at: number, bodyStart: number) => boolean | void,
): { start: number; end: number } {
  let start = -1;
  let end = -1;
  let depth = 0;
  scanTags(text, (tag) => {
    if (start < 0) {
      if (tag.closing || tag.name !== "body") return true;
      if (tag.empty) return false;
      start = tag.end;
      return true;
    }
    if (tag.closing && depth === 0) {
      end = tag.start;
      return false;
    }
    see(tag);
    if (tag.closing) depth--;
    else if (!tag.empty) depth++;
    return depth !== 0 || ended(tag.end, start) !== false;
  });
  return { start, end };
}

/** How a document is cut: the size of its segments, and where its first one ends. */
export interface SegmentSizes {
  /** Characters of blocks after which a segment is closed. */
  most: number;
  /** The same for the first segment. */
  first: number;
  /** When given, the first segment is closed after exactly this many blocks instead. */
  firstBlocks?: number;
}

/** The segments, and the number of blocks in the first one. */
export interface Segmented {
  segments: string[];
  /**
   * The blocks before the first cut, 0 when none was made; a cut after the body's last block
   * counts, though it makes no second segment: the blocks after it may be those of a longer
   * document whose start this is.
   */
  firstBlocks: number;
}

/**
 * `text` as segments of whole blocks, each closed once it holds `most` characters of blocks (the
 * first once it holds `first`), or `text` alone when it has no body to cut or when the segments
 * could not be converted apart (segmentable). A block after which the converter carries something on to the next
 * (carriedAcross) is not cut after.
 */
export function documentSegments(text: string, most = SEGMENT_CHARS, first = Math.min(most, FIRST_SEGMENT_CHARS)): string[] {
  return segmentDocument(text, { most, first }).segments;
}

/** documentSegments with the first segment's end given by its size or its number of blocks. */
export function segmentDocument(text: string, { most, first, firstBlocks }: SegmentSizes): Segmented {
  const whole = { segments: [text], firstBlocks: 0 };
  if ((firstBlocks === undefined && text.length <= most) || !segmentable(text)) return whole;
  let blocks = 0;
  let blocksInFirst = 0;
  const cuts: number[] = [];
  const carried = carriedAcross(text);
  const ended = (at: number, bodyStart: number) => {
    blocks++;
    // A first segment of a given number of blocks ends there, as the document it was made from
    // (documentStart) ended it.
    const given = cuts.length === 0 && firstBlocks !== undefined;
    if (given ? blocks !== firstBlocks : !carried.clear) return;
    if (!given && at - (cuts.at(-1) ?? bodyStart) < (cuts.length === 0 ? first : most)) return;
    if (cuts.length === 0) blocksInFirst = blocks;
    cuts.push(at);
  };
  const { start: bodyStart, end: bodyEnd } = walkBody(text, (tag) => carried.see(tag), ended);
  if (bodyStart < 0 || bodyEnd < 0) return whole;
  const head = text.slice(0, bodyStart);
  const tail = text.slice(bodyEnd);
  const bounds = [bodyStart, ...cuts.filter((at) => at < bodyEnd), bodyEnd];
  const segments: string[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const blocks = text.slice(bounds[i], bounds[i + 1]);
    // What follows the last block before the body's end is white space, or the section's properties.
    if (segments.length === 0 || /\S/.test(blocks)) segments.push(head + blocks + tail);
  }
  return { segments, firstBlocks: blocksInFirst };
}

/**
 * Whether the document may be converted in segments: footnotes and endnotes are numbered
 * across the whole document and listed at its end.
 */
export function segmentable(text: string): boolean {
  return !text.includes("footnoteReference") && !text.includes("endnoteReference");
}

/**
 * The start of a long document as a document of its own: its blocks up to the first top-level
 * block that ends `chars` characters or more into the body, and the part's own end. Labels and
 * the converter's reading of a block depend only on what comes before it, so this document's
 * first segment is the whole document's first segment, and it can be made without a pass over
 * the rest. Null when the body ends before that many characters, or has no end tag.
 */
export function documentStart(text: string, chars: number): string | null {
  let cut = -1;
  walkBody(text, () => undefined, (at, bodyStart) => {
    if (at - bodyStart < chars) return true;
    cut = at;
    return false;
  });
  if (cut < 0) return null;
  // The body's end tag and what follows it: the last end tag of a body in the part.
  const end = text.slice(Math.max(cut, text.length - 4096)).search(/<\/(?:[^\s<>:]+:)?body\s*>(?![\s\S]*<\/(?:[^\s<>:]+:)?body\s*>)/);
  if (end < 0) return null;
  return text.slice(0, cut) + text.slice(Math.max(cut, text.length - 4096) + end);
}
