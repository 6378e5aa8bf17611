// Parts read as streams and written out with their long texts cut, given whole and in slices of
// a few bytes (a slice ends inside a tag, an entity or a character of several bytes).
import { strFromU8, strToU8 } from "fflate";
import { describe, expect, it } from "vitest";

import { CUT_MARK, MAX_CELL_CHARS, TextCutter, type TextFate } from "./cellTexts";

const MAX = MAX_CELL_CHARS;
const a = (n: number) => "a".repeat(n);
const sst = (body: string) => `<?xml version="1.0"?><sst xmlns="x">${body}</sst>`;
const si = (body: string) => sst(`<si><t>${body}</t></si>`);
const sheet = (cells: string) => `<worksheet><sheetData><row r="1">${cells}</row></sheetData></worksheet>`;

function cut(part: "sheet" | "shared", xml: string, slice: number, fate: (text: number) => TextFate = () => "keep") {
  const input = strToU8(xml);
  const out: Uint8Array[] = [];
  const cuts: number[] = [];
  const cutter = new TextCutter(part, fate, cuts, (bytes) => out.push(bytes.slice()));
  for (let at = 0; at < input.length; at += slice) cutter.push(input.subarray(at, at + slice), at + slice >= input.length);
  return { text: strFromU8(new Uint8Array(out.flatMap((bytes) => [...bytes]))), cuts, changed: cutter.changed };
}

describe("TextCutter: each text past the limit cut there, its whole length recorded", () => {
  const mark = (n: number) => `${CUT_MARK}${n}`;
  const cases: [string, "sheet" | "shared", string, string, number[]][] = [
    ["short texts", "shared", sst("<si><t>甲 &amp; b</t></si><si><t/></si><si/>"), sst("<si><t>甲 &amp; b</t></si><si><t/></si><si/>"), []],
    ["exactly the limit", "shared", si(a(MAX)), si(a(MAX)), []],
    ["one past the limit", "shared", si(a(MAX + 1)), si(a(MAX) + mark(0)), [MAX + 1]],
    ["a million characters", "shared", si(a(1_000_000)), si(a(MAX) + mark(0)), [1_000_000]],
    ["two long texts, a short one between", "shared", sst(`<si><t>${a(MAX + 5)}</t></si><si><t>b</t></si><si><t>${"c".repeat(40_000)}</t></si>`),
      sst(`<si><t>${a(MAX) + mark(0)}</t></si><si><t>b</t></si><si><t>${"c".repeat(MAX) + mark(1)}</t></si>`), [MAX + 5, 40_000]],
    ["runs of rich text: the cut in the second, the third emptied, their markup kept", "shared",
      sst(`<si><r><t>${a(20_000)}</t></r><r><rPr><b/></rPr><t xml:space="preserve">${"b".repeat(20_000)}</t></r><r><t>ccc</t></r></si>`),
      sst(`<si><r><t>${a(20_000)}</t></r><r><rPr><b/></rPr><t xml:space="preserve">${"b".repeat(MAX - 20_000) + mark(0)}</t></r><r><t></t></r></si>`), [40_003]],
    ["an entity is one character, kept whole at the cut", "shared", si(a(MAX - 1) + "&amp;bb"), si(a(MAX - 1) + "&amp;" + mark(0)), [MAX + 2]],
    ["an entity just past the cut is left out whole", "shared", si(a(MAX) + "&#x4E2D;b"), si(a(MAX) + mark(0)), [MAX + 2]],
    ["an escape of the form _xHHHH_ is one character", "shared", si(a(MAX - 1) + "_x000D_"), si(a(MAX - 1) + "_x000D_"), []],
    ["a character past U+FFFF is two, never split", "shared", si(a(MAX - 1) + "😀b"), si(a(MAX - 1) + mark(0)), [MAX + 2]],
    ["characters of three bytes", "shared", si("中".repeat(MAX + 1)), si("中".repeat(MAX) + mark(0)), [MAX + 1]],
    ["a carriage return and line feed are one character", "shared", si(a(MAX - 1) + "\r\n"), si(a(MAX - 1) + "\r\n"), []],
    ["a phonetic run is no part of the text", "shared", sst(`<si><t>${a(MAX)}</t><rPh sb="0" eb="1"><t>かな</t></rPh></si>`),
      sst(`<si><t>${a(MAX)}</t><rPh sb="0" eb="1"><t>かな</t></rPh></si>`), []],
    ["prefixed elements", "shared", `<x:sst><x:si><x:t>${a(MAX + 1)}</x:t></x:si></x:sst>`, `<x:sst><x:si><x:t>${a(MAX) + mark(0)}</x:t></x:si></x:sst>`, [MAX + 1]],
    ["a character section counts its characters", "shared", si(`<![CDATA[${a(MAX)}<>]]>`), si(`<![CDATA[${a(MAX) + mark(0)}]]>`), [MAX + 2]],
    ["a comment in the text counts nothing", "shared", si(`${a(MAX)}<!-- ${a(10)} -->`), si(`${a(MAX)}<!-- ${a(10)} -->`), []],
    ["a cell's inline text", "sheet", sheet(`<c r="A1" t="inlineStr"><is><t>${a(MAX + 1)}</t></is></c>`),
      sheet(`<c r="A1" t="inlineStr"><is><t>${a(MAX) + mark(0)}</t></is></c>`), [MAX + 1]],
    ["the value of a formula's text", "sheet", sheet(`<c r="A1" t='str'><f>REPT("a",40000)</f><v>${a(40_000)}</v></c>`),
      sheet(`<c r="A1" t='str'><f>REPT("a",40000)</f><v>${a(MAX) + mark(0)}</v></c>`), [40_000]],
    ["the value of a number, however long, and a formula are left", "sheet",
      sheet(`<c r="A1"><v>${"1".repeat(40_000)}</v></c><c r="B1" t="str"><f>"${a(40_000)}"</f><v>x</v></c>`),
      sheet(`<c r="A1"><v>${"1".repeat(40_000)}</v></c><c r="B1" t="str"><f>"${a(40_000)}"</f><v>x</v></c>`), []],
  ];

  it.each(cases)("%s", { timeout: 60_000 }, (_, part, xml, expected, cuts) => {
    for (const slice of [xml.length * 4, 3]) {
      const result = cut(part, xml, slice);
      expect(result.text === expected, `in slices of ${slice} bytes`).toBe(true);
      expect(result.cuts).toEqual(cuts);
      expect(result.changed).toBe(cuts.length > 0);
    }
  });
});

describe("TextCutter: shared texts emptied or numbered in place", () => {
  const table = sst(`<si><t>one</t></si><si/><si><rPh><t>よみ</t></rPh><r><t>tw</t></r><r><t>o &amp; more</t></r></si><si><t>${a(MAX + 1)}</t></si>`);
  it.each([
    ["numbered: the first text element holds the number, every other is emptied", (): TextFate => "number",
      sst(`<si><t>0</t></si><si/><si><rPh><t></t></rPh><r><t>2</t></r><r><t></t></r></si><si><t>3</t></si>`), []],
    ["emptied but for the texts kept (cut as ever)", (text: number): TextFate => (text === 3 ? "keep" : "empty"),
      sst(`<si><t></t></si><si/><si><rPh><t></t></rPh><r><t></t></r><r><t></t></r></si><si><t>${a(MAX)}${CUT_MARK}0</t></si>`), [MAX + 1]],
  ])("%s", (_, fate, expected, cuts) => {
    const result = cut("shared", table, 5, fate);
    expect(result.text === expected).toBe(true);
    expect(result.cuts).toEqual(cuts);
  });
});
