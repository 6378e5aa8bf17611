// The tags of an XML text walked as bytes, without decoding it: comments, CDATA sections and
// processing instructions are stepped over, and a start tag ends at the first ">" outside its
// quoted attribute values, as an XML reader reads them. Enough to count and cut an Office part
// before its text is handed to the converter.

const LT = 0x3c;
const GT = 0x3e;
const SLASH = 0x2f;
const QUESTION = 0x3f;
const BANG = 0x21;
const QUOTE = 0x22;
const APOSTROPHE = 0x27;
const DASH = 0x2d;
const BRACKET = 0x5b;

/** One tag: a start tag (`empty` when it closes itself) or an end tag. */
export interface Tag {
  end: boolean;
  empty: boolean;
  /** The qualified name's bytes: [nameStart, nameEnd). */
  nameStart: number;
  nameEnd: number;
  /** The offset just after the tag's ">". */
  after: number;
}

/** Answers false to stop the walk. */
export type TagVisitor = (tag: Tag) => boolean;

function indexOf(bytes: Uint8Array, text: string, from: number): number {
  const first = text.charCodeAt(0);
  for (let at = bytes.indexOf(first, from); at >= 0; at = bytes.indexOf(first, at + 1)) {
    let i = 1;
    while (i < text.length && bytes[at + i] === text.charCodeAt(i)) i++;
    if (i === text.length) return at;
  }
  return -1;
}

const isNameEnd = (byte: number) => byte === GT || byte === SLASH || byte === 0x20 || byte === 0x09 || byte === 0x0a || byte === 0x0d;

/**
 * Calls `visit` for each tag in order, with one Tag object reused from call to call. Returns
 * "stopped" when the visitor stopped the walk, "done" at the end of the text, and "unreadable"
 * for markup it does not follow: a document type declaration, or a tag, comment, section or
 * instruction left open.
 */
export function walkTags(bytes: Uint8Array, visit: TagVisitor): "done" | "stopped" | "unreadable" {
  const tag: Tag = { end: false, empty: false, nameStart: 0, nameEnd: 0, after: 0 };
  for (let at = bytes.indexOf(LT); at >= 0; at = bytes.indexOf(LT, tag.after)) {
    const next = bytes[at + 1];
    if (next === QUESTION || next === BANG) {
      const close = next === QUESTION ? "?>" : bytes[at + 2] === DASH ? "-->" : bytes[at + 2] === BRACKET ? "]]>" : "";
      const found = close === "" ? -1 : indexOf(bytes, close, at + (next === QUESTION ? 2 : 4));
      if (found < 0) return "unreadable";
      tag.after = found + close.length;
      continue;
    }
    tag.end = next === SLASH;
    tag.nameStart = tag.end ? at + 2 : at + 1;
    let end = tag.nameStart;
    while (end < bytes.length && !isNameEnd(bytes[end]!)) end++;
    tag.nameEnd = end;
    for (let quote = 0; end < bytes.length; end++) {
      const byte = bytes[end]!;
      if (quote !== 0) {
        if (byte === quote) quote = 0;
      } else if (byte === QUOTE || byte === APOSTROPHE) {
        quote = byte;
      } else if (byte === GT) {
        break;
      }
    }
    if (end >= bytes.length) return "unreadable";
    tag.empty = !tag.end && bytes[end - 1] === SLASH;
    tag.after = end + 1;
    if (!visit(tag)) return "stopped";
  }
  return "done";
}

/** Whether the tag's local name (its name after any prefix) is `name`, compared as bytes. */
export function hasLocalName(bytes: Uint8Array, tag: Tag, name: string): boolean {
  const start = tag.nameEnd - name.length;
  if (start < tag.nameStart || (start > tag.nameStart && bytes[start - 1] !== 0x3a)) return false;
  for (let i = 0; i < name.length; i++) if (bytes[start + i] !== name.charCodeAt(i)) return false;
  return true;
}

/** The qualified name of a tag, as the text writes it. */
export const qualifiedName = (bytes: Uint8Array, tag: Tag) => new TextDecoder().decode(bytes.subarray(tag.nameStart, tag.nameEnd));

const P = 0x50;
const R_LOWER = 0x72;

/** The tag's local name ends in "Pr": a container of properties (pPr, rPr, tblPr, sectPr, …). */
export const namesProperties = (bytes: Uint8Array, tag: Tag) =>
  tag.nameEnd - tag.nameStart >= 2 && bytes[tag.nameEnd - 2] === P && bytes[tag.nameEnd - 1] === R_LOWER;
