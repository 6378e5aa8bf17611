import { describe, expect, it } from "vitest";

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
    expect(await columnWidths(shown, byLength, () => true)).toEqual([6, 4, 5, 0].map((w) => w + CELL_EXTRA_PX));
  });

  it("rounds a fractional width up and measures each distinct text once", async () => {
    const measured: string[] = [];
    const shown = { columns: 1, rows: [[[0, "x"]], [[0, "x"]], [[0, "yy"]]] as [number, string][][] };
    const widths = await columnWidths(shown, (text) => (measured.push(text), text.length + 0.25), () => true);
    expect(widths).toEqual([3 + CELL_EXTRA_PX]);
    expect(measured).toEqual(["x", "yy"]);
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
