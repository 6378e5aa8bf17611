// A JSON answer decoded slice by slice, its long lists a batch of items at a time: the same value
// as JSON.parse of the whole text wherever the slices end (inside a character, a key, an escape
// or an item) and however many items a batch holds, the same kind of failure for what is not
// JSON, and no slice kept once it is scanned.
import { collectGarbage } from "tovalen-core/testing/liveHeap";
import { describe, expect, it, vi } from "vitest";

import { BATCH_BYTES, JsonListDecoding } from "./jsonListDecoding";

const utf8 = (text: string) => new TextEncoder().encode(text);

/** `bytes` decoded in slices of `size` bytes (the whole when size is 0), items parsed once
 * `batch` bytes of them are in. */
function decodedInSlices(bytes: Uint8Array, size: number, batch: number): unknown {
  const decoding = new JsonListDecoding(batch);
  const step = size === 0 ? Math.max(bytes.length, 1) : size;
  for (let at = 0; ; at += step) {
    const last = at + step >= bytes.length;
    const answer = decoding.add(bytes.slice(at, at + step), last);
    expect(answer === null).toBe(!last);
    if (last) return answer!.value;
  }
}

const SLICE_SIZES = [0, 1, 2, 3, 5, 64];
// Each item parsed alone, a few at a time, all of a list at its end.
const BATCH_SIZES = [1, 12, BATCH_BYTES];

/** `bytes` decoded for every slice and batch size: what each gave, or threw. */
function decodedEveryWay(bytes: Uint8Array, expected: (decode: () => unknown, how: string) => void) {
  for (const size of SLICE_SIZES) for (const batch of BATCH_SIZES) expected(() => decodedInSlices(bytes, size, batch), `slices of ${size}, batches of ${batch}`);
}

const units = (count: number) => Array.from({ length: count }, (_, i) => ({ id: `u${i}`, text: `这是第${i}段 "引号" \\ [括号] {花括号}, 逗号` }));

describe("an answer decoded slice by slice", () => {
  it.each([
    ["a snapshot's units, written pretty", JSON.stringify({ ok: true, version: 1, shadow: { lossy: false }, units: units(40) }, null, 2)],
    ["lists one level down, deeper ones and lists in lists left whole",
      JSON.stringify({ ok: true, result: { a: units(3), b: [[1, [2]], { c: [3] }], d: { e: [4] } }, f: [[5], [], [[6]]] })],
    ["empty lists, spaced or not", '{ "a" : [ ] , "b":[], "c": { "d": [\n\t] }, "e": {} }'],
    ["escaped quotes, backslashes and brackets in keys and texts",
      String.raw`{"k\"[": ["a\\", "\"]", "\u005b{", "\\\""], "\u006b2": {"x\\y": ["\\\\]"]}}`],
    ["a list whose items are lists, objects, strings, numbers and literals", '{"a":[[1,2],{"b":[3]},"c",-4.5e1,true,false,null]}'],
    ["a key \"__proto__\" holding a list", '{"__proto__": [1, 2], "o": {"__proto__": [3]}}'],
    ["a list at the top", JSON.stringify(units(5))],
    ["a lone text", '"文本 [1, 2]"'],
    ["a number", " 42 "],
    ["a character U+FEFF that begins an item", '{"a": ["\uFEFFx", "y"]}'],
    ["a byte order mark before the answer", "\uFEFF{\"a\": [1]}"],
    ["a key repeated, the later list or value kept", '{"a": [1], "a": [2, 3], "b": [4], "b": 5, "c": {"d": [6]}, "c": {"e": 7}}'],
  ])("%s: as JSON.parse gives it, wherever the slices end", (_, text) => {
    const bytes = utf8(text);
    decodedEveryWay(bytes, (decode, how) => expect(decode(), how).toStrictEqual(JSON.parse(new TextDecoder().decode(bytes))));
  });

  it("decodes bytes that are no UTF-8 as the whole text's decoding does", () => {
    // A character cut short before a comma and one before the list's end, a stray continuation byte.
    const bytes = Uint8Array.from([...utf8('{"a": ["x'), 0xe4, 0xb8, ...utf8('", "'), 0x80, ...utf8('y'), 0xe4, ...utf8('"]}')]);
    decodedEveryWay(bytes, (decode, how) => expect(decode(), how).toStrictEqual(JSON.parse(new TextDecoder().decode(bytes))));
  });

  it.each([
    ['{"a": [1,]}'],
    ['{"a": [1, 2, 3,]}'],
    ['{"a": [1, 2 3]}'],
    ['{"a": [,1]}'],
    ['{"a": [1 2]}'],
    ['{"a": [1}'],
    ['{"a": [1]'],
    ['{"a": [1]]}'],
    ['{"a": ["x]}'],
    ['{"a" [1]}'],
    ['{"a": {"b": [1,,2]}}'],
    ['{"a": [{]}]}'],
    ['{"a": [1]} [2]'],
    ['{"a": [1], "b": [x]}'],
    [""],
  ])("fails with a SyntaxError for %j, wherever the slices end", (text) => {
    decodedEveryWay(utf8(text), (decode, how) => expect(decode, how).toThrow(SyntaxError));
  });

  it("keeps none of a slice once it is scanned, an item cut at its end included", async () => {
    const decoding = new JsonListDecoding();
    const text = JSON.stringify({ ok: true, units: [{ text: "x".repeat(1 << 20) }, { text: "y".repeat(4 << 20) }] });
    const bytes = utf8(text);
    const cut = 3 << 20;  // inside the second item
    const memory = ((first: Uint8Array) => {
      expect(decoding.add(first, false)).toBeNull();
      return new WeakRef(first.buffer);
    })(bytes.slice(0, cut));
    // What deref() returns is held to the end of the task.
    await new Promise((resolve) => setTimeout(resolve, 0));
    collectGarbage();
    expect(memory.deref()).toBeUndefined();
    expect(decoding.add(bytes.slice(cut), true)!.value).toStrictEqual(JSON.parse(text));
  });

  it("reads a unit's long text, and a long string of the head, from their own bytes", () => {
    const text = "A1=a long shared text\n".repeat(60_000);
    const answer = JSON.stringify({ ok: true, note: text, result: { units: [{ label: "工作表 1", text }, { label: "二", text: "短" }] } }, null, 2);
    const parse = vi.spyOn(JSON, "parse");
    try {
      const value = decodedInSlices(utf8(answer), 4 << 20, BATCH_BYTES);
      expect(value).toStrictEqual(JSON.parse(answer));
      // Every parse but the check's own above is of a small text: the long strings were read on their own.
      expect(Math.max(...parse.mock.calls.slice(0, -1).map(([input]) => String(input).length))).toBeLessThan(1000);
    } finally {
      parse.mockRestore();
    }
  });
});
