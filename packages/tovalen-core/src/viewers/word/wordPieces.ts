// A converted document put into the column a few blocks at a time: each piece is sanitised on its
// own and appended, and the page's thread is given back between slices of work, so that the
// window answers while a long document comes in and its first screen is shown at once. The
// blocks may come in while the conversion runs (a segment at a time): those already in the
// column stay and the filling goes on from the first block not yet in it. Each piece is a box
// whose layout and paint the web view skips while it is off screen (content-visibility), sized
// until then by an estimate and afterwards by its last real size (set by the column's styles:
// no element of the document carries a style or class of its own). A slice of a long table's
// rows is marked as one (data-docx-rows), so that the column lays its slices out alike, and
// carries an estimate of its own height, its rows being many and short. Large pictures are
// decoded in a worker at the size they are shown (wordLargePictures).
import { useEffect, useRef, useState } from "react";

import { piecesOf, type DocxPiece } from "./wordBlocks";
import { sanitizeDocxFragment } from "./wordHtml";
import { ColumnPictures } from "./wordLargePictures";
import { nextTask } from "../nextTask";
import { PictureQueue } from "../pictureDecoder";

/** Work done in one slice before the page's thread is given back, in milliseconds. */
const SLICE_MS = 12;

/** The height a row of a long table is counted at until its slice is first laid out, in CSS pixels. */
const TABLE_ROW_PX = 31;

function pieceBox(piece: DocxPiece, pictures: ColumnPictures): HTMLElement {
  const box = document.createElement("div");
  box.setAttribute("data-docx-piece", "");
  if (piece.tableSlice) {
    box.setAttribute("data-docx-rows", "");
    if (piece.tableSlice.continued) box.setAttribute("data-docx-rows-continued", "");
    box.style.containIntrinsicSize = `auto ${piece.tableSlice.rows * TABLE_ROW_PX}px`;
  }
  const fragment = sanitizeDocxFragment(piece.blocks.join(""), pictures);
  pictures.replaceSetAside(fragment);
  box.append(fragment);
  return box;
}

/** The widest a picture of `column` is shown: the column's widest content, in CSS pixels. */
function widestIn(column: HTMLElement): () => number {
  let widest = 0;
  return () => {
    if (widest === 0) {
      const style = getComputedStyle(column);
      const most = parseFloat(style.maxWidth);
      const outer = Number.isFinite(most) ? most : column.clientWidth;
      widest = Math.max(1, outer - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0));
    }
    return widest;
  };
}

/** The filling of one column from one growing list of blocks. */
interface Filling {
  column: HTMLElement;
  blocks: readonly string[];
  complete: boolean;
  /** Blocks in the column. */
  count: number;
  running: boolean;
  stopped: boolean;
  pictures: ColumnPictures;
}

function stop(filling: Filling): void {
  filling.stopped = true;
  filling.pictures.close();
}

/** Inserts the blocks of `filling` not yet in its column, slice by slice, until it has them all or is stopped. */
async function fill(filling: Filling, done: () => void): Promise<void> {
  if (filling.running) return;
  filling.running = true;
  let sliceStart = performance.now();
  while (filling.count < filling.blocks.length) {
    const end = filling.blocks.length;
    for (const piece of piecesOf(filling.blocks.slice(filling.count, end))) {
      if (performance.now() - sliceStart > SLICE_MS) {
        await nextTask();
        if (filling.stopped) return;
        sliceStart = performance.now();
      }
      filling.column.append(pieceBox(piece, filling.pictures));
    }
    filling.count = end;
  }
  filling.running = false;
  if (filling.complete) done();
}

/**
 * Fills `column` with `blocks`, piece by piece; answers true once every block is in and
 * `complete` says no more will come. Blocks that extend those given before (the same blocks
 * and more after them) are added after those in the column; other blocks, or another column,
 * empty the column first. Filling stops when the viewer goes away.
 */
export function useDocxPieces(column: HTMLElement | null, blocks: readonly string[] | null, complete = true): boolean {
  const [whole, setWhole] = useState(false);
  const filling = useRef<Filling | null>(null);
  useEffect(() => {
    setWhole(false);
    const before = filling.current;
    const grown =
      before !== null && !before.stopped && before.column === column && blocks !== null && before.blocks.length <= blocks.length &&
      (before.count === 0 || before.blocks[before.count - 1] === blocks[before.count - 1]);
    if (!grown) {
      if (before) stop(before);
      column?.replaceChildren();
      filling.current =
        column && blocks
          ? { column, blocks, complete, count: 0, running: false, stopped: false, pictures: new ColumnPictures(() => new PictureQueue(), widestIn(column)) }
          : null;
    }
    const now = filling.current;
    if (now === null || blocks === null) return;
    now.blocks = blocks;
    now.complete = complete;
    void fill(now, () => {
      if (!now.stopped) setWhole(true);
    });
  }, [column, blocks, complete]);
  // The viewer gone, nothing more is put in.
  useEffect(
    () => () => {
      if (filling.current) stop(filling.current);
    },
    [],
  );
  return whole;
}
