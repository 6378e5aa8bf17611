import { describe, expect, it } from "vitest";

import { PIECE_CHARS } from "./cellPieces";
import { CELL_EXTRA_PX, columnWidths } from "./columnWidths";

// One pixel per character: the widths read as the longest texts.
const byLength = (text: string) => text.length;

describe("columnWidths", () => {
  it("makes each column as wide as its widest text, an empty column only its padding", async () => {
    const shown = {
      columns: 4,
      rows: [
        [[0, "ab"], [2, 12345]],
        [[0, "abcdef"], [1, true]],
        [],
        [[2, 1.5]],
      ] as [number, string | number | boolean][][],
    };
    expect((await columnWidths(shown, byLength, () => true))?.widths).toEqual([6, 4, 5, 0].map((w) => w + CELL_EXTRA_PX));
  });

  it("rounds a fractional width up and measures each distinct text once", async () => {
    const measured: string[] = [];
    const shown = { columns: 1, rows: [[[0, "x"]], [[0, "x"]], [[0, "yy"]]] as [number, string][][] };
    const widths = await columnWidths(shown, (text) => (measured.push(text), text.length + 0.25), () => true);
    expect(widths?.widths).toEqual([3 + CELL_EXTRA_PX]);
    expect(measured).toEqual(["x", "yy"]);
  });

  it("measures a long text piece by piece and keeps its pieces, a text of one piece whole", async () => {
    const long = "x".repeat(2 * PIECE_CHARS + 5);
    const measured: number[] = [];
    const shown = { columns: 2, rows: [[[0, long], [1, "y".repeat(PIECE_CHARS)]], [[0, long]]] as [number, string][][] };
    const found = await columnWidths(shown, (text) => (measured.push(text.length), text.length / 2), () => true);
    expect(measured).toEqual([PIECE_CHARS, PIECE_CHARS, 5, PIECE_CHARS]);
    expect(found?.widths).toEqual([Math.ceil(long.length / 2) + CELL_EXTRA_PX, PIECE_CHARS / 2 + CELL_EXTRA_PX]);
    expect([...found!.pieces.keys()]).toEqual([long]);
    const pieces = found!.pieces.get(long)!;
    expect(pieces.map((p) => p.text).join("")).toBe(long);
    expect(pieces.map((p) => p.width)).toEqual([PIECE_CHARS / 2, PIECE_CHARS / 2, 2.5]);
  });

  it("gives the thread back within a row of long texts", async () => {
    const row = Array.from({ length: 8 }, (_, c) => [c, String(c).repeat(4 * PIECE_CHARS)]) as [number, string][];
    let yields = 0;
    const slow = (text: string) => {
      const until = performance.now() + 3;
      while (performance.now() < until);
      return text.length;
    };
    const widths = await columnWidths({ columns: 8, rows: [row] }, slow, () => true, async () => {
      yields++;
    });
    // 32 pieces of 3 ms each, in slices of 8 ms.
    expect(yields).toBeGreaterThanOrEqual(8);
    expect(widths?.widths).toEqual(new Array(8).fill(4 * PIECE_CHARS + CELL_EXTRA_PX));
  });

  it("gives the thread back between slices and stops when the sheet is no longer wanted", async () => {
    const rows = Array.from({ length: 2000 }, (_, r) => [[0, `row ${r}`]] as [number, string][]);
    let yields = 0;
    // Each measurement takes a millisecond, so a slice holds only a few rows.
    const slow = (text: string) => {
      const until = performance.now() + 1;
      while (performance.now() < until);
      return text.length;
    };
    const stopped = await columnWidths({ columns: 1, rows }, slow, () => yields < 3, async () => {
      yields++;
    });
    expect(stopped).toBeNull();
    expect(yields).toBe(3);
  });
});
