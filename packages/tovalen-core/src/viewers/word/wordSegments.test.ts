// @vitest-environment jsdom
// The main document cut into segments of whole blocks, and converted segment by segment into the
// HTML the whole document converts to.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { convertWordPackage } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";
import { documentSegments } from "./wordSegments";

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
