// A document part measured as the converter will build it, and cut after the blocks of its body
// that fit: where the cut falls, what is stepped over on the way, and the parts not cut at all.
import { describe, expect, it } from "vitest";

import { cutDocumentBody, measurePart } from "./wordPartSize";

const encode = (s: string) => new TextEncoder().encode(s);
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const document = (body: string, before = "") =>
  `<?xml version="1.0" encoding="UTF-8"?>\n<w:document ${W}>${before}<w:body>${body}</w:body></w:document>`;
const p = (text: string) => `<w:p><w:r><w:t>${text}</w:t></w:r></w:p>`;

/** The part as it is after the cut, keeping the blocks until the one holding `stop` (excluded). */
function cutBefore(xml: string, stop: string) {
  const bytes = encode(xml);
  const stopAt = xml.indexOf(stop);
  const cut = cutDocumentBody(bytes, ({ bytes: end }) => stopAt < 0 || end <= stopAt);
  return cut && { blocks: cut.blocks, text: new TextDecoder().decode(bytes.subarray(0, cut.end)) + cut.closing };
}

describe("cutDocumentBody", () => {
  it.each([
    ["paragraphs", document(p("a") + p("b") + p("STOP") + p("d")), 2, document(p("a") + p("b"))],
    ["a table is one block, however much it nests",
      document(p("a") + "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + p("in") + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>" + p("STOP")), 2,
      document(p("a") + "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + p("in") + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>")],
    ["a table of the body, after its rows that fit",
      document(p("a") + '<w:tbl><w:tblPr/><w:tr><w:tc>' + p("r1") + '</w:tc></w:tr><w:tr><w:tc>' + p("STOP") + "</w:tc></w:tr></w:tbl>"), 2,
      document(p("a") + '<w:tbl><w:tblPr/><w:tr><w:tc>' + p("r1") + "</w:tc></w:tr></w:tbl>")],
    ["a table whose first row does not fit, before the table",
      document(p("a") + '<w:tbl><w:tr><w:tc>' + p("STOP") + "</w:tc></w:tr></w:tbl>"), 1, document(p("a"))],
    ["a table with its own properties whose first row does not fit, before the table",
      document(p("a") + '<w:tbl><w:tblPr><w:tblW w:w="0"/></w:tblPr><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc>' + p("STOP") +
        "</w:tc></w:tr></w:tbl>"), 1, document(p("a"))],
    ["empty paragraphs", document("<w:p/><w:p/><w:p>STOP</w:p>"), 2, document("<w:p/><w:p/>")],
    ["a page background before the body", document(p("a") + p("STOP"), '<w:background w:color="FF0000"/>'), 1,
      document(p("a"), '<w:background w:color="FF0000"/>')],
    ["another prefix for the namespace", '<x:document xmlns:x="w"><x:body><x:p/><x:p>STOP</x:p></x:body></x:document>', 1,
      '<x:document xmlns:x="w"><x:body><x:p/></x:body></x:document>'],
    ["markup in comments, CDATA and instructions is no markup",
      document('<!-- <w:p> --><w:p><w:r><w:t><![CDATA[</w:p><w:p>]]></w:t></w:r></w:p><?x </w:body>?>' + p("STOP")), 1,
      document('<!-- <w:p> --><w:p><w:r><w:t><![CDATA[</w:p><w:p>]]></w:t></w:r></w:p>')],
    ['">" and "/>" inside quoted attribute values', document(`<w:p w:x="a>b/" w:y='/>'>${p("a")}</w:p>${p("STOP")}`), 1,
      document(`<w:p w:x="a>b/" w:y='/>'>${p("a")}</w:p>`)],
    ["every block fits", document(p("a") + p("b")), 2, document(p("a") + p("b"))],
    ["not even the first block fits", document(p("STOP") + p("b")), 0, document("")],
  ])("%s", (_, xml, blocks, text) => {
    expect(cutBefore(xml, "STOP")).toEqual({ blocks, text });
  });

  it("asks with the size of the part up to each block's end, properties told apart", () => {
    const styled = '<w:p><w:pPr><w:pStyle w:val="A"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>b</w:t></w:r></w:p>';
    const xml = document(p("a") + "<w:p/>" + styled);
    const asked: object[] = [];
    const cut = cutDocumentBody(encode(xml), (size) => asked.push(size) > 0);
    const end = (block: string) => encode(xml.slice(0, xml.indexOf(block) + block.length)).byteLength;
    expect(asked).toEqual([
      { bytes: end(p("a")), elements: 5, properties: 0 },
      { bytes: end("<w:p/>"), elements: 6, properties: 0 },
      { bytes: end(styled), elements: 9, properties: 6 },
    ]);
    expect(cut?.size).toEqual(asked[2]);
    expect(measurePart(encode(xml))).toEqual({ bytes: encode(xml).byteLength, elements: 9, properties: 6 });
  });

  it.each([
    ["a part that is no main document", `<w:footnotes ${W}><w:footnote>${p("a")}</w:footnote></w:footnotes>`],
    ["a document without a body", `<w:document ${W}><w:background/></w:document>`],
    ["a document type declaration", `<!DOCTYPE w:document [<!ENTITY a "b">]>${document(p("a"))}`],
    ["a tag left open", document(p("a")).slice(0, 120) + '<w:p w:x="'],
    ["a comment left open", document(p("a")).replace("<w:body>", "<w:body><!-- ")],
  ])("no cut for %s", (_, xml) => {
    expect(cutDocumentBody(encode(xml), () => false)).toBeNull();
  });

  it.each([
    ["a document type declaration", `<!DOCTYPE w:document>${document(p("a"))}`],
    ["a tag left open", '<w:document><w:p w:x="a>'],
  ])("measures no part with %s", (_, xml) => {
    expect(measurePart(encode(xml))).toBeNull();
  });
});
