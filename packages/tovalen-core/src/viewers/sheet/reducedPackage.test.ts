// The package the reader is given shows every cell as the file itself does, and holds no more
// text than is shown.
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { MAX_CELL_CHARS } from "./cellTexts";
import { rawWorkbook, row } from "../../testing/rawWorkbook";
import { openWorkbook, readWorkbook, shownSheet } from "./sheetRows";

const MAX = MAX_CELL_CHARS;
const a = (n: number) => "a".repeat(n);
/** Bytes of the package's parts, inflated: what the reader takes in. */
const inflated = (data: Uint8Array) => readZipDirectory(data).reduce((sum, entry) => sum + entry.size, 0);
/** What the viewer shows of the first sheet when the reader is given the file whole. */
const shownFromWhole = (bytes: Uint8Array) => shownSheet(bytes, readWorkbook(bytes), 0);
const shownFromOpened = (bytes: Uint8Array) => {
  const opened = openWorkbook(bytes);
  return shownSheet(opened.data, opened.book, 0, opened.cuts);
};

describe("openWorkbook: the cells shown as from the whole file", () => {
  // Each text as a shared text (row 1) and as a cell's inline text (row 2).
  const texts: [string, string][] = [
    ["short, with entities", "x &amp; y &lt;z&gt; &#x4E2D;"],
    ["exactly the limit", a(MAX)],
    ["one past the limit", a(MAX + 1)],
    ["a million characters", a(1_000_000)],
    ["runs of rich text, cut in the second", `<r><t>${a(20_000)}</t></r><r><rPr><b/></rPr><t>${"b".repeat(20_000)}</t></r><r><t>c</t></r>`],
    ["an entity at the cut", `${a(MAX - 1)}&amp;&lt;b`],
    ["a character past U+FFFF at the cut", `${a(MAX - 1)}😀b`],
    ["a character past U+FFFF just before the cut", `${a(MAX - 2)}😀b`],
    ["line ends and escapes before the cut", `${a(MAX - 3)}\r\n_x0041_&amp;bb`],
    ["three-byte characters", "中".repeat(40_000)],
  ];
  const column = (c: number) => String.fromCharCode(65 + c);
  const inline = (text: string) => (text.startsWith("<") ? text : `<t>${text}</t>`);
  const bytes = rawWorkbook(
    `A1:${column(texts.length - 1)}2`,
    row(1, texts.map((_, c) => `<c r="${column(c)}1" t="s"><v>${c}</v></c>`).join("")) +
      row(2, texts.map(([, text], c) => `<c r="${column(c)}2" t="inlineStr"><is>${inline(text)}</is></c>`).join("")),
    texts.map(([, text]) => text),
  );

  it("every text, whole or cut, with the same note", () => {
    const shown = shownFromOpened(bytes);
    expect(shown).toEqual(shownFromWhole(bytes));
    // The reader was given the texts cut (some 0.8 MB of parts); the file's parts are 2.7 MB.
    expect(inflated(openWorkbook(bytes).data)).toBeLessThan(1_000_000);
    expect(shown.rows[0]![3]![1]).toBe(`${a(MAX)}…（单元格共 1000000 个字符，只显示前 32767 个）`);
    expect(shown.rows[1]![6]![1]).toBe(`${a(MAX - 1)}…（单元格共 32769 个字符，只显示前 32766 个）`);
  }, 60_000);
});

describe("openWorkbook: a large table of shared texts keeps only the shown ones", () => {
  // 1,500 distinct texts of 3,000 characters, one in each cell of A700:A2199: the first read
  // finds no cell, the sheet is read again from row 700, and rows 700 to 1199 are shown.
  const body = "a shared text ".repeat(214);
  const bytes = rawWorkbook(
    "A700:A2199",
    Array.from({ length: 1_500 }, (_, n) => row(700 + n, `<c r="A${700 + n}" t="s"><v>${n}</v></c>`)).join(""),
    Array.from({ length: 1_500 }, (_, n) => `${String(n).padStart(6, "0")}${body}`),
  );

  it("shows every shown cell as from the whole file, from a table of the shown texts", () => {
    const shown = shownFromOpened(bytes);
    expect(shown).toEqual(shownFromWhole(bytes));
    expect(shown.rows.length).toBe(500);
    expect(shown.rows[499]![0]![1]).toBe(`000499${body}`);
    // 500 texts of 3,000 characters, and 1,000 emptied.
    expect(inflated(openWorkbook(bytes).data)).toBeLessThan(1_800_000);
  }, 120_000);
});
