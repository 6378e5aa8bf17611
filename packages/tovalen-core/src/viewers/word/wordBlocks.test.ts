// The converter's HTML cut into top-level blocks: every character kept, in order, and each cut
// made only where no element is open.
import { describe, expect, it } from "vitest";

import { piecesOf, topLevelBlocks } from "./wordBlocks";
import { tableSlices, withTableSlices } from "./wordTableRows";

describe("topLevelBlocks", () => {
  it.each([
    ["nothing", "", []],
    ["paragraphs and a heading", "<h1>T</h1><p>a</p><p>b</p>", ["<h1>T</h1>", "<p>a</p>", "<p>b</p>"]],
    ["nested lists and a table stay whole", "<ol><li><p>a</p><ol><li>b</li></ol></li></ol><table><tr><td><p>c</p></td></tr></table>",
      ["<ol><li><p>a</p><ol><li>b</li></ol></li></ol>", "<table><tr><td><p>c</p></td></tr></table>"]],
    ["empty elements inside and at the top", '<p>a<br />b<img src="data:image/png;base64,AA==" alt="x &gt; y" /></p><br /><p>c</p>',
      ['<p>a<br />b<img src="data:image/png;base64,AA==" alt="x &gt; y" /></p>', "<br />", "<p>c</p>"]],
    ["references to < and > in text", "<p>a &lt;b&gt; c</p><p>d</p>", ["<p>a &lt;b&gt; c</p>", "<p>d</p>"]],
    ["text outside any element goes with the next block", "x<p>a</p>y<p>b</p>", ["x<p>a</p>", "y<p>b</p>"]],
    ["text after the last block", "<p>a</p>tail", ["<p>a</p>", "tail"]],
    ["white space after the last block", "<p>a</p>\n", ["<p>a</p>\n"]],
    ["an element never closed", "<p>a</p><p>b", ["<p>a</p>", "<p>b"]],
  ])("%s", (_, html, blocks) => {
    expect(topLevelBlocks(html)).toEqual(blocks);
    expect(topLevelBlocks(html).join("")).toBe(html);
  });
});

describe("piecesOf", () => {
  it("groups blocks in order, at most 32 a piece and 64 KiB unless one block is longer", () => {
    const small = Array.from({ length: 70 }, (_, i) => `<p>${i}</p>`);
    expect(piecesOf(small).map((piece) => piece.blocks.length)).toEqual([32, 32, 6]);
    expect(piecesOf(small).flatMap((piece) => piece.blocks)).toEqual(small);
    const large = "<p>" + "字".repeat(40 * 1024) + "</p>";
    expect(piecesOf([large, large, "<p>a</p>"]).map((piece) => piece.blocks.length)).toEqual([1, 2]);
    const huge = "<p>" + "字".repeat(100 * 1024) + "</p>";
    expect(piecesOf(["<p>a</p>", huge, "<p>b</p>"]).map((piece) => piece.blocks.length)).toEqual([1, 1, 1]);
    expect(piecesOf([])).toEqual([]);
  });
});

describe("long tables", () => {
  const row = (i: number) => `<tr><td><p>r${i}</p></td><td><p>x</p></td></tr>`;
  const rows = (from: number, count: number) => Array.from({ length: count }, (_, i) => row(from + i)).join("");

  it("come in slices of rows, each marked and a piece of its own, every row once and in order", () => {
    const blocks = withTableSlices(["<p>a</p>", `<table>${rows(0, 250)}</table>`, "<p>b</p>"]);
    expect(blocks.slice(1, 4)).toEqual([
      `<table data-docx-rows="100">${rows(0, 100)}</table>`,
      `<table data-docx-rows="100" data-docx-rows-continued="">${rows(100, 100)}</table>`,
      `<table data-docx-rows="50" data-docx-rows-continued="">${rows(200, 50)}</table>`,
    ]);
    expect(piecesOf(blocks).map((piece) => piece.tableSlice ?? null)).toEqual([
      null,
      { rows: 100, continued: false },
      { rows: 100, continued: true },
      { rows: 50, continued: true },
      null,
    ]);
    // A table of no more rows than a slice holds stays one block, with the blocks around it.
    const short = `<table>${rows(0, 100)}</table>`;
    expect(piecesOf(withTableSlices(["<p>a</p>", short])).map((piece) => piece.blocks)).toEqual([["<p>a</p>", short]]);
  });

  it.each([
    ["header rows stay in their group, in the first slice only",
      "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></tbody></table>",
      ['<table data-docx-rows="2"><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>',
        '<table data-docx-rows="2" data-docx-rows-continued=""><tbody><tr><td>2</td></tr><tr><td>3</td></tr></tbody></table>']],
    ["a cell spanning rows is never cut",
      '<table><tr><td rowspan="3">a</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr><tr><td>4</td></tr><tr><td>5</td></tr></table>',
      ['<table data-docx-rows="3"><tr><td rowspan="3">a</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>',
        '<table data-docx-rows="2" data-docx-rows-continued=""><tr><td>4</td></tr><tr><td>5</td></tr></table>']],
    ["rows of a table inside a cell are not the table's rows",
      "<table><tr><td><table><tr><td>i</td></tr><tr><td>j</td></tr><tr><td>k</td></tr></table></td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>",
      ['<table data-docx-rows="2"><tr><td><table><tr><td>i</td></tr><tr><td>j</td></tr><tr><td>k</td></tr></table></td></tr><tr><td>2</td></tr></table>',
        '<table data-docx-rows="1" data-docx-rows-continued=""><tr><td>3</td></tr></table>']],
  ])("%s", (_, block, slices) => {
    expect(tableSlices(block, 2)).toEqual(slices);
  });
});
