// Where the strip's buttons stand: estimates before drawing, measured widths after, and the
// button found under a position of the row.
import { describe, expect, it } from "vitest";

import { estimatedWidth, MAX_TRACK, STRIP_GAP, StripLayout, stripScroll } from "./stripLayout";

describe("estimatedWidth", () => {
  it.each([
    ["an empty label is the button's spacing", "", 16],
    ["Latin characters", "ab", 16 + 2 * 6.2],
    ["CJK characters are wider", "第页", 16 + 2 * 11],
    ["a character outside the basic plane counts once", "😀", 16 + 11],
  ])("%s", (_, label, width) => {
    expect(estimatedWidth(label)).toBeCloseTo(width);
  });
});

describe("StripLayout", () => {
  const labels = ["aa", "第 2 页", "b", "c"];
  const widths = labels.map(estimatedWidth);

  it("lays the buttons out one after the other with the gap between them", () => {
    const layout = new StripLayout(labels);
    expect(layout.start(0)).toBe(0);
    expect(layout.start(2)).toBeCloseTo(widths[0]! + widths[1]! + 2 * STRIP_GAP);
    expect(layout.end(3)).toBeCloseTo(widths.reduce((a, b) => a + b) + 3 * STRIP_GAP);
    expect(layout.width()).toBe(layout.end(3));
  });

  it("moves the buttons after one that measures otherwise than its estimate", () => {
    const layout = new StripLayout(labels);
    const before = layout.start(3);
    expect(layout.measure(1, widths[1]! + 10)).toBe(true);
    expect(layout.start(1)).toBeCloseTo(widths[0]! + STRIP_GAP);
    expect(layout.start(3)).toBeCloseTo(before + 10);
    expect(layout.isMeasured(1)).toBe(true);
    expect(layout.measure(1, widths[1]! + 10)).toBe(false);
  });

  it("keeps the estimate of a button measured at 0 (not laid out)", () => {
    const layout = new StripLayout(labels);
    expect(layout.measure(2, 0)).toBe(false);
    expect(layout.isMeasured(2)).toBe(false);
    expect(layout.end(2) - layout.start(2)).toBeCloseTo(widths[2]!);
  });

  it.each([
    ["before the row", -500, 0],
    ["the first button's left edge", 0, 0],
    ["inside the second button", widths[0]! + STRIP_GAP + 1, 1],
    ["the gap after the second button", widths[0]! + widths[1]! + STRIP_GAP + 1, 1],
    ["past the row", 1e9, 3],
  ])("finds the button at %s", (_, x, index) => {
    expect(new StripLayout(labels).indexAt(x)).toBe(index);
  });

  it("holds no buttons for no labels", () => {
    const layout = new StripLayout([]);
    expect([layout.width(), layout.indexAt(100)]).toEqual([0, 0]);
  });
});

describe("stripScroll", () => {
  it("scrolls a row the layout engine can hold as it is", () => {
    const scroll = stripScroll(50_000, 500);
    expect([scroll.track, scroll.toRow(1234), scroll.toScroll(1234)]).toEqual([50_000, 1234, 1234]);
  });

  it("scrolls a longer row in proportion, the scrollbar's ends at the row's ends", () => {
    const row = 90_000_000;
    const scroll = stripScroll(row, 500);
    expect(scroll.track).toBe(MAX_TRACK);
    expect(scroll.toRow(0)).toBe(0);
    expect(scroll.toRow(MAX_TRACK - 500)).toBeCloseTo(row - 500);
    expect(scroll.toScroll(scroll.toRow(4321))).toBeCloseTo(4321);
  });
});
