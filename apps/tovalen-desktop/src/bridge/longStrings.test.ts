// Long strings read from their own bytes: the value is the one JSON.parse gives, whatever the
// escapes and characters; the answer's whole text is never decoded or parsed.
import { afterEach, describe, expect, it, vi } from "vitest";

import { longStringTokens, parseAnswer } from "./longStrings";

const encode = (text: string) => new TextEncoder().encode(text);
// Long from 24 bytes on here, so that small answers show every case.
const LONG = 24;

afterEach(() => {
  vi.restoreAllMocks();
});

describe("parseAnswer", () => {
  // Written as the window writes answers (pretty, escapes as JSON.stringify makes them) and by hand.
  const cases: [string, string][] = [
    ["escapes of one character", JSON.stringify({ text: 'A1=line\nB1="quoted" \\ back\tslash / \b\f\r end' }, null, 2)],
    ["control characters as \\u00XX", JSON.stringify({ units: [{ text: "\u0001\u001f control characters \u0000" }] })],
    ["escapes of two and three bytes", '{"text": "\\u00e9\\u00E9 \\u4e2d\\u6587 \\u0800 \\u07ff \\uffff and more"}'],
    ["a pair of code units escaped", '{"text": "an emoji \\ud83d\\ude00 escaped as a pair of halves"}'],
    ["half a pair alone", '{"text": "a lone half \\ud800 of a pair, then text"}'],
    ["characters as they are", JSON.stringify({ label: "工作表 Sheet1", text: "中文 text, 😀, é and ÿ in a long string" })],
    ["a key as long is a key", '{"a key as long as a long string" : "value", "k": ["a string long enough to be long"]}'],
    ["an escaped backslash before the quote", '{"text": "ends with a backslash\\\\", "next": "a string that is long, after it"}'],
    ["an escaped quote inside", '{"text": "a \\"quoted\\" word in a long string", "n": 1}'],
    ["a byte-order mark inside", '{"text": "\ufeffstarts with a byte-order mark, long"}'],
    ["the answer itself a long string", '"an answer that is only a long string\\n"'],
    ["nothing long", '{"ok": true, "units": ["short", "strings"]}'],
    ["a long string under the key __proto__", '{"__proto__": "a long string under a key of its own", "a": 1}'],
    ["several long, nested", JSON.stringify({ a: [{ b: "x".repeat(40) }, "y".repeat(30)], c: { d: "z\n".repeat(20) } })],
  ];
  it.each(cases)("gives what JSON.parse gives: %s", (_name, text) => {
    expect(parseAnswer(encode(text), LONG)).toEqual(JSON.parse(text));
  });

  it("refuses what JSON.parse refuses", () => {
    for (const text of [
      '{"text": "a raw \u0001 control character in a long string"}',
      '{"text": "an escape \\x41 JSON does not know, long"}',
      '{"text": "a cut escape in a long string \\u12"}',
      '{"text": "a string cut short before its end, long',
      '{"text": "a long string followed by nothing"',
    ]) {
      expect(() => JSON.parse(text)).toThrow(SyntaxError);
      expect(() => parseAnswer(encode(text), LONG), text).toThrow(SyntaxError);
    }
  });

  it("decodes each byte of an answer once and parses none of its long strings' text", () => {
    const text = "A1=a long shared text\n".repeat(60_000);
    const answer = encode(JSON.stringify({ ok: true, result: { units: [{ label: "工作表 1", text }] } }, null, 2));
    const decode = vi.spyOn(TextDecoder.prototype, "decode");
    const parse = vi.spyOn(JSON, "parse");
    const value = parseAnswer(answer) as { result: { units: { text: string }[] } };
    expect(value.result.units[0]!.text).toBe(text);
    const decoded = decode.mock.calls.reduce((sum, [input]) => sum + ((input as Uint8Array | undefined)?.byteLength ?? 0), 0);
    expect(decoded).toBeLessThanOrEqual(answer.byteLength);
    expect(Math.max(...parse.mock.calls.map(([input]) => String(input).length))).toBeLessThan(1000);
  });
});

describe("longStringTokens", () => {
  it("finds string values from the length on, never keys", () => {
    const text = '{"short": "x", "key long enough to count": 1, "v": "a value long enough to count", "q" : "\\"escaped\\" and long enough"}';
    const found = longStringTokens(encode(text), LONG).map(([start, end]) => text.slice(start, end));
    expect(found).toEqual(['"a value long enough to count"', '"\\"escaped\\" and long enough"']);
  });
});
