import { describe, expect, it } from "vitest";

import type { Point } from "../document-model";
import {
  anchorOf,
  buildAnnotation,
  EMPTY_NOTE,
  MIN_SIZE,
  moveDraft,
  pendingNoteAt,
  releaseDraft,
  startDraft,
  toFrac,
  type DrawingMode,
} from "./drawing";

const p = (x: number, y: number): Point => ({ x, y });

// A press at the first point, a move to each further point, and the release.
function drag(kind: DrawingMode, ...points: Point[]) {
  let draft = startDraft(kind, points[0]!);
  for (const point of points.slice(1)) draft = moveDraft(draft, point);
  return releaseDraft(draft);
}

describe("toFrac", () => {
  const box = { left: 100, top: 50, width: 200, height: 100 };
  it.each([
    [150, 75, p(0.25, 0.25)],
    [100, 50, p(0, 0)],
    [300, 150, p(1, 1)],
    [20, 400, p(0, 1)], // beyond the edges: clamped
    [900, -30, p(1, 0)],
  ])("(%d, %d)", (x, y, point) => {
    expect(toFrac(x, y, box)).toEqual(point);
  });
});

describe("releasing a drag", () => {
  it.each([
    { name: "a rectangle dragged up and left keeps its top-left corner and a positive size",
      made: drag("rect", p(0.8, 0.9), p(0.5, 0.5), p(0.2, 0.3)),
      pending: { kind: "rect", bbox: { x: 0.2, y: 0.3, width: 0.6000000000000001, height: 0.6000000000000001 }, anchor: p(0.2, 0.3) } },
    { name: "a rectangle of exactly MIN_SIZE both ways is kept",
      made: drag("rect", p(0.5, 0.5), p(0.5 + MIN_SIZE, 0.5 + MIN_SIZE)),
      pending: { kind: "rect", bbox: { x: 0.5, y: 0.5, width: 0.5 + MIN_SIZE - 0.5, height: 0.5 + MIN_SIZE - 0.5 }, anchor: p(0.5, 0.5) } },
    { name: "a rectangle too narrow is dropped", made: drag("rect", p(0.5, 0.5), p(0.504, 0.9)), pending: undefined },
    { name: "a rectangle too low is dropped", made: drag("rect", p(0.1, 0.5), p(0.9, 0.5)), pending: undefined },
    { name: "a click with the rectangle tool is dropped", made: drag("rect", p(0.5, 0.5)), pending: undefined },
    { name: "an arrow without a move has two equal points, the anchor at its end",
      made: drag("arrow", p(0.4, 0.4)), pending: { kind: "arrow", points: [p(0.4, 0.4), p(0.4, 0.4)], anchor: p(0.4, 0.4) } },
    { name: "an arrow keeps its start and its last point only",
      made: drag("arrow", p(0.1, 0.1), p(0.5, 0.2), p(0.9, 0.7)),
      pending: { kind: "arrow", points: [p(0.1, 0.1), p(0.9, 0.7)], anchor: p(0.9, 0.7) } },
    { name: "a click with the pen makes nothing", made: drag("freehand", p(0.3, 0.3)), pending: undefined },
    { name: "a press, one move and a release make a stroke of two points",
      made: drag("freehand", p(0.3, 0.3), p(0.35, 0.4)),
      pending: { kind: "freehand", points: [p(0.3, 0.3), p(0.35, 0.4)], anchor: p(0.3, 0.3) } },
    { name: "a stroke keeps every move, without thinning",
      made: drag("freehand", p(0, 0), p(0, 0), p(0.1, 0), p(0.1, 0)),
      pending: { kind: "freehand", points: [p(0, 0), p(0, 0), p(0.1, 0), p(0.1, 0)], anchor: p(0, 0) } },
  ])("$name", ({ made, pending }) => {
    expect(made).toEqual(pending);
  });

  it("opens a note at the press with a zero-size box", () => {
    expect(pendingNoteAt(p(0.25, 0.75))).toEqual({ kind: "note", bbox: { x: 0.25, y: 0.75, width: 0, height: 0 }, anchor: p(0.25, 0.75) });
  });
});

describe("buildAnnotation", () => {
  it("writes the fields in order, leaves out those without a value and trims the note", () => {
    const rect = buildAnnotation(drag("rect", p(0.1, 0.1), p(0.3, 0.4))!, "document:2", "  看这里\n", "a1", 42);
    expect(Object.keys(rect)).toEqual(["id", "unitId", "kind", "bbox", "note", "createdAt"]);
    expect(rect).toMatchObject({ id: "a1", unitId: "document:2", kind: "rect", note: "看这里", createdAt: 42 });
    const arrow = buildAnnotation(drag("arrow", p(0.1, 0.1))!, "u", "x", "a2", 1);
    expect(Object.keys(arrow)).toEqual(["id", "unitId", "kind", "points", "note", "createdAt"]);
  });

  it("stores a note of only spaces and line breaks as （无说明）", () => {
    expect(buildAnnotation(pendingNoteAt(p(0, 0)), "u", " \n\t \r\n", "a3", 1).note).toBe(EMPTY_NOTE);
    expect(EMPTY_NOTE).toBe("（无说明）");
  });
});

describe("anchorOf", () => {
  const base = { id: "a", unitId: "u", note: "", createdAt: 0 };
  it.each([
    [{ ...base, kind: "rect" as const, bbox: { x: 0.2, y: 0.3, width: 0.1, height: 0.1 } }, p(0.2, 0.3)],
    [{ ...base, kind: "freehand" as const, points: [p(0.6, 0.7), p(0.8, 0.9)] }, p(0.6, 0.7)],
    [{ ...base, kind: "arrow" as const }, p(0, 0)],
  ])("%#", (annotation, anchor) => {
    expect(anchorOf(annotation)).toEqual(anchor);
  });
});
