import { describe, expect, it } from "vitest";

import { Assembly, LONG_LIST, pieces, SLICE_CHARS, SLICE_ITEMS, type Piece } from "./jsonPieces";

const units = (count: number, chars = 10) => Array.from({ length: count }, (_, i) => ({ id: `u${i}`, text: "字".repeat(chars) }));

function reassembled(answer: unknown): { back: unknown; all: Piece[] } {
  const all = [...pieces(structuredClone(answer))];
  const assembly = new Assembly();
  for (const piece of all) assembly.add(structuredClone(piece));
  return { back: assembly.answer, all };
}

describe("an answer in pieces", () => {
  it.each([
    ["a number", 7],
    ["null", null],
    ["a list at the top", units(LONG_LIST + 5)],
    ["a small envelope", { ok: true, units: units(3) }],
    ["a list one short of long", { ok: true, units: units(LONG_LIST - 1) }],
    ["a snapshot's units", { ok: true, version: 1, shadow: { lossy: true }, units: units(LONG_LIST * 3 + 17) }],
    ["lists one level down, and one left alone further down", { ok: true, result: { a: units(LONG_LIST), b: [1], c: { d: units(LONG_LIST) } }, e: units(LONG_LIST + 1) }],
    ["an empty list", { ok: true, units: [] }],
  ])("%s comes back as it was", (_, answer) => {
    expect(reassembled(answer).back).toEqual(answer);
  });

  it("sends the long lists emptied in the head and their items in bounded slices", { timeout: 30_000 }, () => {
    const long = "长".repeat(SLICE_CHARS + 1);
    const answer = { ok: true, units: [...units(SLICE_ITEMS * 2 + 1), { id: "long", text: long }, ...units(LONG_LIST, 600)] };
    const { all } = reassembled(answer);
    expect(all[0]).toEqual({ kind: "head", value: { ok: true, units: [] }, lists: [["units"]] });
    const slices = all.slice(1).map((p) => (p.kind === "slice" ? p.items : []));
    for (const items of slices) {
      expect(items.length).toBeLessThanOrEqual(SLICE_ITEMS);
      const chars = items.reduce<number>((sum, item) => sum + ((item as { text: string }).text.length + 1), 0);
      if (items.length > 1) expect(chars).toBeLessThanOrEqual(SLICE_CHARS);
    }
    expect(slices.some((items) => items.length === 1 && (items[0] as { id: string }).id === "long")).toBe(true);
    expect(slices.flat()).toEqual(answer.units);
  });

  it("lets go of each slice's items as it is given out", () => {
    const answer = { ok: true, units: units(LONG_LIST + 5) };
    const given = pieces(answer);
    given.next();
    const first = given.next().value as Piece & { kind: "slice" };
    expect(first.items).toHaveLength(SLICE_ITEMS);
    expect(answer.units.slice(0, SLICE_ITEMS).every((item) => item === undefined)).toBe(true);
    expect(answer.units.slice(SLICE_ITEMS).every((item) => item !== undefined)).toBe(true);
    for (const _ of given);
    expect(answer.units.every((item) => item === undefined)).toBe(true);
  });
});
