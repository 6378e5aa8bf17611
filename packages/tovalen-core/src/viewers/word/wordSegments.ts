// A main document part cut into documents of a few of its blocks each, for the converter to
// convert one after another. The converter holds some 40 bytes for each byte of the part it
// converts, all at once; in segments it holds one segment's worth, and the segments' HTML put
// side by side is the document's. Each segment is the part's own start up to and including its
// body's start tag, a run of whole blocks of the body, and the part's own end from the body's
// end tag.

import { scanTags } from "./wordXmlText";

/** Text of the body per segment: the converter holds some 40 MB for it. */
export const SEGMENT_CHARS = 1 << 20;

/**
 * `text` as segments of whole blocks, each closed once it holds `most` characters of blocks, or
 * `text` alone when it has no body to cut or when the segments could not be converted apart:
 * footnotes and endnotes are numbered across the whole document and listed at its end.
 */
export function documentSegments(text: string, most = SEGMENT_CHARS): string[] {
  if (text.length <= most || text.includes("footnoteReference") || text.includes("endnoteReference")) return [text];
  let bodyStart = -1;
  let bodyEnd = -1;
  let depth = 0;
  const cuts: number[] = [];
  const ended = (at: number) => {
    if (at - (cuts.at(-1) ?? bodyStart) >= most) cuts.push(at);
  };
  scanTags(text, (tag) => {
    if (bodyStart < 0) {
      if (tag.closing || tag.name !== "body") return true;
      if (tag.empty) return false;
      bodyStart = tag.end;
      return true;
    }
    if (tag.closing) {
      if (depth === 0) {
        bodyEnd = tag.start;
        return false;
      }
      depth--;
      if (depth === 0) ended(tag.end);
    } else if (tag.empty) {
      if (depth === 0) ended(tag.end);
    } else {
      depth++;
    }
    return true;
  });
  if (bodyStart < 0 || bodyEnd < 0) return [text];
  const head = text.slice(0, bodyStart);
  const tail = text.slice(bodyEnd);
  const bounds = [bodyStart, ...cuts.filter((at) => at < bodyEnd), bodyEnd];
  const segments: string[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const blocks = text.slice(bounds[i], bounds[i + 1]);
    // What follows the last block before the body's end is white space, or the section's properties.
    if (segments.length === 0 || /\S/.test(blocks)) segments.push(head + blocks + tail);
  }
  return segments;
}
