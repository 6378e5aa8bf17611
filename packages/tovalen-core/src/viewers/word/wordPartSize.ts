// The size of a Word part as the converter will build it, and the main document cut after the
// blocks of its body (paragraphs, tables, content controls) that fit: its start as well-formed
// XML, closed after the last block kept. Elements are told apart by what the converter makes of
// them: properties (a *Pr element such as pPr or rPr, and everything inside it) are only read,
// while every other element becomes part of the document it builds, and its HTML and layout.
import { hasLocalName, namesProperties, qualifiedName, walkTags, type Tag } from "./xmlTags";

export interface PartSize {
  /** Bytes of the part, up to where it was measured. */
  bytes: number;
  /** Elements other than properties. */
  elements: number;
  /** Property elements. */
  properties: number;
}

/** Where a document part is cut. */
export interface BodyCut {
  /** Blocks of the body kept, counted from its start. */
  blocks: number;
  /** The part's bytes up to the end of the last block kept. */
  end: number;
  /** What closes the body and the document after them, with the names as the part writes them. */
  closing: string;
  /** The size of the part as kept. */
  size: PartSize;
}

/** Counts a part's elements, tag by tag; `depth` is the number of elements open. */
function elementCounter(bytes: Uint8Array) {
  // Whether each open element is a property or lies inside one.
  const inProperties: boolean[] = [];
  const size: PartSize = { bytes: 0, elements: 0, properties: 0 };
  return {
    size,
    get depth() {
      return inProperties.length;
    },
    count(tag: Tag) {
      if (tag.end) {
        inProperties.pop();
        return;
      }
      const property = inProperties[inProperties.length - 1] === true || namesProperties(bytes, tag);
      if (property) size.properties++;
      else size.elements++;
      if (!tag.empty) inProperties.push(property);
    },
  };
}

/** The part's bytes and elements, or null when its markup cannot be followed. */
export function measurePart(bytes: Uint8Array): PartSize | null {
  const counter = elementCounter(bytes);
  if (walkTags(bytes, (tag) => (counter.count(tag), true)) !== "done") return null;
  return { ...counter.size, bytes: bytes.byteLength };
}

/**
 * The cut of a main document part (a root element `document` holding a `body`) after the blocks
 * for which `fits` holds, asked at the end of each block with the size of the part up to there;
 * a table of the body that does not fit whole is cut after its rows that fit. Every block when
 * all fit, none when not even the start of the first fits. Null when the part is no such
 * document or its markup cannot be followed (a document type declaration, a tag left open).
 */
export function cutDocumentBody(bytes: Uint8Array, fits: (size: PartSize) => boolean): BodyCut | null {
  const counter = elementCounter(bytes);
  let root = "";
  let body = "";
  // A table of the body being read, and where it can be cut: after its last row that fitted.
  let table = "";
  let rows: { end: number; size: PartSize } | null = null;
  let blocks = 0;
  let kept: { end: number; size: PartSize } | null = null;
  let cut: BodyCut | null = null;
  const closing = (inner = "") => `${inner}</${body}></${root}>`;
  const sizeAt = (end: number): PartSize => ({ ...counter.size, bytes: end });
  const stop = () => {
    cut = rows
      ? { blocks: blocks + 1, end: rows.end, closing: closing(`</${table}>`), size: rows.size }
      : { blocks, end: kept!.end, closing: closing(), size: kept!.size };
    return false;
  };

  const walked = walkTags(bytes, (tag) => {
    const depth = counter.depth;
    if (tag.end && body !== "" && depth === 2) {
      // The body's own end: every block fitted.
      rows = null;
      return stop();
    }
    if (!tag.end && depth === 0) {
      if (!hasLocalName(bytes, tag, "document")) return false;
      root = qualifiedName(bytes, tag);
    }
    counter.count(tag);
    if (body === "") {
      if (!tag.end && depth === 1 && !tag.empty && hasLocalName(bytes, tag, "body")) {
        body = qualifiedName(bytes, tag);
        kept = { end: tag.after, size: sizeAt(tag.after) };
      }
      return true;
    }
    if (!tag.end && !tag.empty && depth === 2 && hasLocalName(bytes, tag, "tbl")) table = qualifiedName(bytes, tag);
    if (table !== "" && tag.end && depth === 4 && hasLocalName(bytes, tag, "tr")) {
      // A row of the body's table ended.
      const size = sizeAt(tag.after);
      if (!fits(size)) return stop();
      rows = { end: tag.after, size };
      return true;
    }
    // A block of the body ends with its end tag, or is one empty element.
    if ((tag.end && depth === 3) || (tag.empty && depth === 2)) {
      const size = sizeAt(tag.after);
      if (!fits(size)) return stop();
      blocks++;
      kept = { end: tag.after, size };
      table = "";
      rows = null;
    }
    return true;
  });
  return walked === "stopped" ? cut : null;
}
