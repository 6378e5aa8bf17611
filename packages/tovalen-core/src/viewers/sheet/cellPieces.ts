// A long cell's text in pieces, each laid out only once it comes into view. The web view lays a
// cell's text out whole even where the cell shows a few hundred pixels of it: 64 cells of 32,767
// characters held the page's thread 2 to 11 s at a time. In pieces of PIECE_CHARS characters,
// each given its measured width beforehand, only the pieces in view are laid out and drawn; the
// text stays whole in the page, to scroll to, select and copy.

/** Characters of a long text in one piece at most; a text of at most this many is one piece. */
export const PIECE_CHARS = 8192;

/** Characters a piece's end moves back at most to keep a character and its marks together. */
const MAX_BACK = 32;

// A character drawn with the one before it: a mark, or a joiner.
const JOINS_BEFORE = /^[\p{M}\u200D]/u;

/** Whether `at` falls between the two halves of a pair of code units. */
function splitsPair(text: string, at: number): boolean {
  const high = text.charCodeAt(at - 1);
  const low = text.charCodeAt(at);
  return high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff;
}

/** Whether the pieces may part between `text[at - 1]` and `text[at]`. */
function canPart(text: string, at: number): boolean {
  return !splitsPair(text, at) && !JOINS_BEFORE.test(text.slice(at, at + 2)) && text.charCodeAt(at - 1) !== 0x200d;
}

/**
 * `text` in pieces of at most PIECE_CHARS characters that join to it, parted where neither half
 * of a pair of code units nor a character and its marks are split (unless a run of marks is too
 * long to keep whole).
 */
export function cellPieces(text: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > PIECE_CHARS) {
    let end = start + PIECE_CHARS;
    for (let back = 0; back < MAX_BACK && !canPart(text, end); back++) end--;
    if (!canPart(text, end)) end = start + PIECE_CHARS - (splitsPair(text, start + PIECE_CHARS) ? 1 : 0);
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces;
}
