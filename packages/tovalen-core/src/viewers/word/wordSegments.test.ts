// @vitest-environment jsdom
// The main document cut into segments of whole blocks, and converted segment by segment into the
// HTML the whole document converts to.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { convertWordPackage } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";
import { documentSegments, documentStart } from "./wordSegments";

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const HEAD = `<?xml version="1.0"?><w:document ${W}><w:body>`;
const TAIL = "</w:body></w:document>";
const p = (s: string) => `<w:p><w:r><w:t>${s}</w:t></w:r></w:p>`;
const table = (rows: string[]) => `<w:tbl>${rows.map((r) => `<w:tr><w:tc>${p(r)}</w:tc></w:tr>`).join("")}</w:tbl>`;
const SECTION = '<w:sectPr><w:pgSz w:w="11906"/></w:sectPr>';

describe("documentSegments", () => {
  it.each([
    ["blocks in segments of at least the size asked, each closed after a whole block",
      HEAD + p("一") + p("二") + p("三") + SECTION + TAIL, p("一").length,
      [HEAD + p("一") + TAIL, HEAD + p("二") + TAIL, HEAD + p("三") + TAIL, HEAD + SECTION + TAIL]],
    ["a table is one block, however long", HEAD + table(["甲", "乙", "丙"]) + "\n" + p("四") + "\n" + TAIL, 10,
      [HEAD + table(["甲", "乙", "丙"]) + TAIL, HEAD + "\n" + p("四") + TAIL]],
    ["a document within the size stays whole", HEAD + p("一") + TAIL, 1 << 20, [HEAD + p("一") + TAIL]],
    ["a document with footnotes stays whole",
      HEAD + p("一") + '<w:p><w:r><w:footnoteReference w:id="1"/></w:r></w:p>' + TAIL, 1,
      [HEAD + p("一") + '<w:p><w:r><w:footnoteReference w:id="1"/></w:r></w:p>' + TAIL]],
    ["a document without a body stays whole", `<w:document ${W}>${"x".repeat(50)}</w:document>`, 10, [`<w:document ${W}>${"x".repeat(50)}</w:document>`]],
  ])("%s", (_, text, most, expected) => {
    expect(documentSegments(text, most)).toEqual(expected);
  });

  it("closes the first segment sooner than the others, so that a long document's start is shown first", () => {
    const blocks = Array.from({ length: 12 }, (_, i) => p(`第${i}段`));
    const segments = documentSegments(HEAD + blocks.join("") + TAIL, blocks[0]!.length * 4, blocks[0]!.length);
    expect(segments).toEqual([
      HEAD + blocks[0] + TAIL,
      HEAD + blocks.slice(1, 5).join("") + TAIL,
      HEAD + blocks.slice(5, 9).join("") + TAIL,
      HEAD + blocks.slice(9).join("") + TAIL,
    ]);
  });
});

describe("documentStart", () => {
  const blocks = [p("一"), table(["甲", "乙"]), p("二"), SECTION];
  const text = HEAD + blocks.join("") + TAIL;
  const x = (s: string) => s.replaceAll("w:", "x:");
  it.each([
    ["ends after the first block that reaches the size", text, p("一").length + 1, HEAD + blocks[0] + blocks[1] + TAIL],
    ["a block reaching the size exactly ends it", text, p("一").length, HEAD + blocks[0] + TAIL],
    ["a body shorter than the size has no start of its own", text, text.length, null],
    ["a part bound to another prefix ends with its own end tags", x(text), 1, x(HEAD + blocks[0] + TAIL)],
  ])("%s", (_, source, chars, expected) => {
    expect(documentStart(source, chars)).toEqual(expected);
  });
});

describe("a document converted in segments", () => {
  const text = (s: string) => new TextEncoder().encode(s);
  const bytes = zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    "word/document.xml": text(HEAD + Array.from({ length: 40 }, (_, i) => (i % 7 === 3 ? table([`格${i}`, `行${i}`]) : p(`第${i}段`))).join("") + SECTION + TAIL),
  });
  const convert = (segmentChars?: number) =>
    convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS, segmentChars });

  it("is the HTML of the whole", async () => {
    const whole = await convert();
    expect(whole.html).toContain("<p>第39段</p>");
    expect(await convert(200)).toEqual(whole);
  });
});

// Documents whose paragraphs carry something on to the next, converted whole and cut after every
// block where a cut is allowed: the HTML is the same.
describe("a document cut only where nothing is carried across", () => {
  const R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const MC = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"';
  const run = (s: string) => `<w:r><w:t xml:space="preserve">${s}</w:t></w:r>`;
  const mark = (change: string) => `<w:pPr><w:rPr><w:${change} w:id="1" w:author="审阅人"/></w:rPr></w:pPr>`;
  const deleted = (s: string) => `<w:p>${mark("del")}${run(s)}</w:p>`;
  const moved = (s: string) => `<w:p>${mark("moveFrom")}${run(s)}</w:p>`;
  const numbered = (s: string) => `<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>${run(s)}</w:p>`;
  const field = (type: string, extra = "") => `<w:r><w:fldChar w:fldCharType="${type}"${extra}/></w:r>`;
  const instruction = (s: string) => `<w:r><w:instrText xml:space="preserve">${s}</w:instrText></w:r>`;
  const link = (first: string, second: string) =>
    `<w:p>${field("begin")}${instruction(' HYPERLINK "https://example.com/" ')}${field("separate")}${run(first)}</w:p>` +
    `<w:p>${run(second)}${field("end")}${run("后")}</w:p>`;
  const cell = (body: string) => `<w:tbl><w:tr><w:tc>${body}</w:tc></w:tr></w:tbl>`;
  const many = (count: number, every: number) =>
    Array.from({ length: count }, (_, i) => (i % every === every - 1 ? deleted(`第${i}段`) : p(`第${i}段`))).join("");
  const numbering =
    `<w:numbering ${W}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>` +
    '<w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>';

  const text = (s: string) => new TextEncoder().encode(s);
  const packageOf = (document: string) =>
    zipSync({
      "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
      "word/document.xml": text(document),
      "word/numbering.xml": text(numbering),
    });
  const convert = (bytes: Uint8Array, segmentChars?: number) =>
    convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS, segmentChars });

  it.each([
    ["every third paragraph mark deleted", many(30, 3)],
    ["every second paragraph mark deleted", many(30, 2)],
    ["marks deleted one after another, the last of the body's paragraphs among them", p("甲") + deleted("乙") + deleted("丙") + p("丁") + deleted("戊")],
    ["a deleted mark ending a table's last cell", p("甲") + cell(p("格") + deleted("格末")) + p("乙") + p("丙")],
    ["a deleted mark before a table", deleted("甲") + cell(p("格")) + p("乙")],
    ["paragraph marks moved away", p("甲") + moved("乙") + p("丙") + moved("丁") + p("戊")],
    ["a hyperlink field across two paragraphs", p("甲") + link("链接上", "链接下") + p("乙")],
    ["a field within a field across three paragraphs",
      `<w:p>${field("begin")}${instruction(' HYPERLINK "https://example.com/" ')}${field("separate")}${run("一")}</w:p>` +
      `<w:p>${field("begin")}${instruction(" PAGE ")}${field("separate")}${run("2")}${field("end")}</w:p>` +
      `<w:p>${run("三")}${field("end")}</w:p>` + p("后")],
    ["a check box field across two paragraphs",
      `<w:p>${field("begin", "")}${instruction(" FORMCHECKBOX ")}</w:p><w:p>${field("end")}${run("已领取")}</w:p>` + p("后")],
    ["a field begun in the converter's skipped choice",
      `<w:p><mc:AlternateContent><mc:Choice Requires="w14">${field("begin")}</mc:Choice><mc:Fallback>${run("备")}</mc:Fallback></mc:AlternateContent></w:p>` + p("甲") + link("链", "接")],
    ["a field begun in a deleted run", `<w:p><w:del w:id="2" w:author="审阅人">${field("begin")}</w:del>${run("甲")}</w:p>` + p("乙") + link("链", "接")],
    ["numbered paragraphs", numbered("一") + numbered("二") + p("正文") + numbered("三")],
  ])("%s", async (_, body) => {
    const document = `<?xml version="1.0"?><w:document ${W} ${R} ${MC}><w:body>${body}${SECTION}</w:body></w:document>`;
    // Every block is a segment of its own where a cut is allowed.
    expect(documentSegments(document, 1).length).toBeGreaterThan(2);
    const bytes = packageOf(document);
    const whole = await convert(bytes);
    expect(await convert(bytes, 1)).toEqual(whole);
  });
});
