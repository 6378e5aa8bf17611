// The converter's HTML cut into top-level blocks: every character kept, in order, and each cut
// made only where no element is open.
import { describe, expect, it } from "vitest";

import { piecesOf, topLevelBlocks } from "./wordBlocks";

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
    expect(piecesOf(small).map((piece) => piece.length)).toEqual([32, 32, 6]);
    expect(piecesOf(small).flat()).toEqual(small);
    const large = "<p>" + "字".repeat(40 * 1024) + "</p>";
    expect(piecesOf([large, large, "<p>a</p>"]).map((piece) => piece.length)).toEqual([1, 2]);
    const huge = "<p>" + "字".repeat(100 * 1024) + "</p>";
    expect(piecesOf(["<p>a</p>", huge, "<p>b</p>"]).map((piece) => piece.length)).toEqual([1, 1, 1]);
    expect(piecesOf([])).toEqual([]);
  });
});
