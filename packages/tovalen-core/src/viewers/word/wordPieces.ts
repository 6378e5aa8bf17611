// A converted document put into the column a few blocks at a time: each piece is sanitised on its
// own and appended, and the page's thread is given back between slices of work, so that the
// window answers while a long document comes in and its first screen is shown at once. Each
// piece is a box whose layout and paint the web view skips while it is off screen
// (content-visibility), sized until then by an estimate and afterwards by its last real size
// (set by the column's styles: no element in the column carries a style or class of its own).
import { useEffect, useState } from "react";

import { piecesOf } from "./wordBlocks";
import { sanitizeDocxFragment } from "./wordHtml";
import { nextTask } from "../nextTask";

/** Work done in one slice before the page's thread is given back, in milliseconds. */
const SLICE_MS = 12;

/**
 * Fills `column` with `blocks`, piece by piece; answers true once every block is in. The column
 * is emptied when either changes, and filling stops when the viewer goes away.
 */
export function useDocxPieces(column: HTMLElement | null, blocks: readonly string[] | null): boolean {
  const [whole, setWhole] = useState(false);
  useEffect(() => {
    setWhole(false);
    column?.replaceChildren();
    if (column === null || blocks === null) return undefined;
    let current = true;
    const fill = async () => {
      const pieces = piecesOf(blocks);
      let sliceStart = performance.now();
      for (const piece of pieces) {
        if (performance.now() - sliceStart > SLICE_MS) {
          await nextTask();
          if (!current) return;
          sliceStart = performance.now();
        }
        const box = document.createElement("div");
        box.setAttribute("data-docx-piece", "");
        box.append(sanitizeDocxFragment(piece.join("")));
        column.append(box);
      }
      setWhole(true);
    };
    void fill();
    return () => {
      current = false;
    };
  }, [column, blocks]);
  return whole;
}
