// The converter's HTML as its top-level blocks (paragraphs, headings, tables, lists, the notes),
// so that the preview can sanitise and insert a long document a few blocks at a time. The
// converter writes every "<" of the document's text and attributes as "&lt;" and every ">" of
// an attribute as "&gt;", closes every element it opens and writes an empty element as
// "<name ... />", so the blocks are found by counting tags alone. Whatever the split, each piece
// is sanitised on its own before it is shown. The blocks are then grouped into the pieces the
// preview inserts at once.
import { tableSliceOf } from "./wordTableRows";

/** `html` cut after each element at the top level; text between two blocks goes with the second. */
export function topLevelBlocks(html: string): string[] {
  const blocks: string[] = [];
  let depth = 0;
  let start = 0;
  for (let open = html.indexOf("<"); open !== -1; open = html.indexOf("<", open + 1)) {
    const close = html.indexOf(">", open);
    if (close === -1) break;
    if (html[open + 1] === "/") depth = Math.max(0, depth - 1);
    else if (html[close - 1] !== "/") depth++;
    if (depth === 0) {
      blocks.push(html.slice(start, close + 1));
      start = close + 1;
    }
    open = close;
  }
  if (start < html.length) {
    if (blocks.length > 0 && html.slice(start).trim() === "") blocks[blocks.length - 1] += html.slice(start);
    else blocks.push(html.slice(start));
  }
  return blocks;
}

/** Blocks, and characters of HTML, in one piece at most. */
const PIECE_BLOCKS = 32;
const PIECE_CHARS = 64 * 1024;

/** What the preview inserts at once: a few blocks, or a slice of the rows of a long table. */
export interface DocxPiece {
  blocks: string[];
  /** For a slice of a long table: its rows, and whether slices of the same table come before it. */
  tableSlice?: { rows: number; continued: boolean };
}

/**
 * The pieces of `blocks`: consecutive runs of at most PIECE_BLOCKS blocks and, unless one block
 * is longer, PIECE_CHARS characters; a slice of a long table's rows (wordTableRows) is a piece
 * of its own.
 */
export function piecesOf(blocks: readonly string[]): DocxPiece[] {
  const pieces: DocxPiece[] = [];
  let piece: string[] = [];
  let chars = 0;
  const close = () => {
    if (piece.length > 0) pieces.push({ blocks: piece });
    piece = [];
    chars = 0;
  };
  for (const block of blocks) {
    const tableSlice = tableSliceOf(block);
    if (tableSlice) {
      close();
      pieces.push({ blocks: [block], tableSlice });
      continue;
    }
    if (piece.length === PIECE_BLOCKS || (piece.length > 0 && chars + block.length > PIECE_CHARS)) close();
    piece.push(block);
    chars += block.length;
  }
  close();
  return pieces;
}
