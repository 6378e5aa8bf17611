import { describe, expect, it } from "vitest";

import { NOT_A_LIST, parseStoredList, serializeList } from "./storedList";

describe("the stored list", () => {
  it.each([
    ["no value", null, []],
    ["the empty text", "", []],
    ["[]", "[]", []],
    ["records as they come, unchecked", '[{"id":"a1","x":1}]', [{ id: "a1", x: 1 }]],
  ])("%s", (_name, value, list) => {
    expect(parseStoredList(value)).toEqual(list);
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
