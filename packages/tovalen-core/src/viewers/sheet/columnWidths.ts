// The widths of a shown sheet's columns, from the text of every shown cell, so that the table can
// be laid out with fixed columns and only its rows near the view be put into the page: the
// widths stay those of the whole sheet however far it is scrolled. Measuring every cell takes a
// while on a large sheet, so it is done in slices with the page's thread given back in between.
// A long text is measured piece by piece (see `cellPieces`), which keeps a slice short and gives
// each piece the width it is laid out at.
import { nextTask } from "../nextTask";
import { cellPieces } from "./cellPieces";
import { cellText, type ShownSheet } from "./sheetRows";

/** What a cell adds to its text's width: 8 px of padding either side, its right border, and 2 px
 * against rounding. */
export const CELL_EXTRA_PX = 19;
/** Measuring done in one slice before the page's thread is given back, in milliseconds. */
const SLICE_MS = 8;

/** A piece of a long cell's text and its width in pixels. */
export interface MeasuredPiece {
  text: string;
  width: number;
}

/** The columns' widths, and the pieces of each text longer than a piece, by that text. */
export interface SheetWidths {
  widths: number[];
  pieces: Map<string, MeasuredPiece[]>;
}

/**
 * Each column's width in pixels: its widest text by `measure` (a long text the sum of its
 * pieces), plus CELL_EXTRA_PX. Null when `isCurrent` turns false between two slices.
 */
export async function columnWidths(
  shown: Pick<ShownSheet, "rows" | "columns">,
  measure: (text: string) => number,
  isCurrent: () => boolean,
  yieldTask: () => Promise<void> = nextTask,
): Promise<SheetWidths | null> {
  const widest = new Array<number>(shown.columns).fill(0);
  const known = new Map<string, number>();
  const pieces = new Map<string, MeasuredPiece[]>();
  let sliceStart = performance.now();
  // Gives the thread back; false once nobody waits for the widths any more.
  const giveBack = async () => {
    await yieldTask();
    sliceStart = performance.now();
    return isCurrent();
  };
  for (const row of shown.rows) {
    if (performance.now() - sliceStart > SLICE_MS && !(await giveBack())) return null;
    for (const [column, value] of row) {
      const text = cellText(value);
      let width = known.get(text);
      if (width === undefined) {
        const parts = cellPieces(text);
        if (parts.length === 1) width = measure(text);
        else {
          const measured: MeasuredPiece[] = [];
          width = 0;
          for (const part of parts) {
            if (performance.now() - sliceStart > SLICE_MS && !(await giveBack())) return null;
            const piece = { text: part, width: measure(part) };
            measured.push(piece);
            width += piece.width;
          }
          pieces.set(text, measured);
        }
        known.set(text, width);
      }
      if (width > widest[column]!) widest[column] = width;
    }
  }
  return { widths: widest.map((width) => Math.ceil(width) + CELL_EXTRA_PX), pieces };
}

/** The width of a text in `font`, as the page draws it; an estimate where no canvas can be had. */
export function textMeasure(font: string): (text: string) => number {
  const context = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
  if (context === null) return (text) => text.length * 8;
  context.font = font;
  return (text) => context.measureText(text).width;
}
