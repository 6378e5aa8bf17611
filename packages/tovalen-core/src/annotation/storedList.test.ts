import { describe, expect, it } from "vitest";

import { asideKey, isWellFormedMark, NOT_A_LIST, parseStoredList, serializeList } from "./storedList";

const MARK = { id: "a1", unitId: "page:1", kind: "rect", bbox: { x: 0.1, y: 0.2, width: 0.3, height: 0.4 }, note: "看", createdAt: 5 };
const LINE = { id: "a2", unitId: "page:1", kind: "freehand", points: [{ x: 0, y: 0 }, { x: 1, y: 1 }], note: "", createdAt: 6 };

describe("the stored list", () => {
  it.each([
    ["no value", null, [], 0],
    ["the empty text", "", [], 0],
    ["[]", "[]", [], 0],
    ["well-formed marks, fields of another version kept", JSON.stringify([MARK, { ...LINE, colour: "red" }]), [MARK, { ...LINE, colour: "red" }], 0],
    ["null and other records left out, counted, the rest in order", JSON.stringify([null, MARK, 3, "a", [], LINE]), [MARK, LINE], 4],
  ])("%s", (_name, value, list, leftOut) => {
    expect(parseStoredList(value)).toEqual({ list, leftOut });
  });

  it.each([
    ["no id", { ...MARK, id: undefined }],
    ["a number for an id", { ...MARK, id: 1 }],
    ["an unknown kind", { ...MARK, kind: "circle" }],
    ["no unit", { ...MARK, unitId: null }],
    ["a note that is not a text", { ...MARK, note: { text: "看" } }],
    ["no creation time", { ...MARK, createdAt: undefined }],
    ["a box of texts", { ...MARK, bbox: { x: "0", y: 0, width: 1, height: 1 } }],
    ["a box without its height", { ...MARK, bbox: { x: 0, y: 0, width: 1 } }],
    ["a box that is null", { ...MARK, bbox: null }],
    ["points that are not a list", { ...LINE, points: { x: 0, y: 0 } }],
    ["a point that is null", { ...LINE, points: [{ x: 0, y: 0 }, null] }],
  ])("is not a well-formed mark: %s", (_name, record) => {
    expect(isWellFormedMark(JSON.parse(JSON.stringify(record)))).toBe(false);
  });

  it("keeps a damaged value aside under the key with the UTC time", () => {
    expect(asideKey("tovalen:annot:k", new Date(Date.UTC(2026, 11, 15, 9, 30, 5, 123)))).toBe("tovalen:annot:k.corrupt-20261215T093005Z");
  });

  it("refuses a text that is not JSON with the parser's message, and JSON that is not a list", () => {
    expect(() => parseStoredList("[{")).toThrow(SyntaxError);
    expect(() => parseStoredList('{"id":"a1"}')).toThrow(NOT_A_LIST);
    expect(() => parseStoredList("null")).toThrow(NOT_A_LIST);
  });

  it("writes compact JSON with absent fields left out and numbers in full", () => {
    const list = [{ id: "a1", unitId: "u", kind: "rect" as const, bbox: { x: 0.1 + 0.2, y: 0, width: 1 / 3, height: 0.5 }, note: "说明", createdAt: 1 }];
    expect(serializeList(list)).toBe('[{"id":"a1","unitId":"u","kind":"rect","bbox":{"x":0.30000000000000004,"y":0,"width":0.3333333333333333,"height":0.5},"note":"说明","createdAt":1}]');
    expect(serializeList([])).toBe("[]");
  });
});
