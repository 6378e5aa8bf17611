// A long text shown as a run of pieces, each a box whose layout the web view skips while it is
// off screen (content-visibility). Laid out as one block, the 256 KiB that the text viewer shows
// of a large file held the page's thread for about 0.3 s, most of it breaking long lines that
// nobody had scrolled to.

/** Characters per piece: a few milliseconds of layout. */
export const PIECE_CHARS = 8192;

/**
 * `text` cut into pieces of at most `pieceChars` characters whose concatenation is the text.
 * A piece ends after a line break where one lies in its second half, so that no line is split
 * between two boxes; a line longer than that is cut, never inside a surrogate pair.
 */
export function textPieces(text: string, pieceChars = PIECE_CHARS): string[] {
  const pieces: string[] = [];
  let at = 0;
  while (text.length - at > pieceChars) {
    let end = text.lastIndexOf("\n", at + pieceChars - 1) + 1;
    if (end <= at + pieceChars / 2) {
      end = at + pieceChars;
      const code = text.charCodeAt(end - 1);
      if (code >= 0xd800 && code <= 0xdbff) end -= 1;
    }
    pieces.push(text.slice(at, end));
    at = end;
  }
  pieces.push(text.slice(at));
  return pieces;
}

/** Line height of the text viewer in CSS pixels (12 px type, 1.625 leading). */
const LINE_PX = 19.5;
/** Characters that one wrapped line holds at an ordinary width. */
const LINE_CHARS = 120;

/**
 * The height a piece is given until it is first laid out: its lines, a long one counted as the
 * lines it wraps into. Only the scroll bar depends on it; the real height replaces it once the
 * piece has been on screen.
 */
export function pieceHeightEstimate(piece: string): number {
  let lines = 0;
  for (const line of piece.split("\n")) lines += Math.max(1, Math.ceil(line.length / LINE_CHARS));
  return Math.round(lines * LINE_PX);
}
