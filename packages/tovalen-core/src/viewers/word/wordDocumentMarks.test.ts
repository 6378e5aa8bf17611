// @vitest-environment jsdom
// Numbered paragraphs and objects the converter leaves out, converted through our reader: the
// labels Word shows as text at the paragraphs' start with their indents, no list of the
// converter's own, and placeholders for charts, diagrams and embedded objects.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { sanitizeDocxHtml } from "./wordHtml";
import { readZipDirectory } from "../zip/centralDirectory";
import { labelLayout } from "./wordDocumentMarks";
import { marksAsHtml } from "./wordLabelHtml";
import { convertWordPackage } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";

const text = (s: string) => new TextEncoder().encode(s);
const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const NAMESPACES = `xmlns:w="${W_NS}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" ` +
  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' +
  'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:v="urn:schemas-microsoft-com:vml" ' +
  'xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"';

const IND = '<w:pPr><w:ind w:left="840" w:hanging="420"/></w:pPr>';
const NUMBERING = `<w:numbering ${NAMESPACES}><w:abstractNum w:abstractNumId="0">` +
  '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="chineseCounting"/><w:lvlText w:val="%1、"/><w:suff w:val="nothing"/></w:lvl>' +
  `<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="chineseCounting"/><w:lvlText w:val="（%2）"/>${IND}</w:lvl>` +
  '<w:lvl w:ilvl="2"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%3."/><w:suff w:val="space"/></w:lvl>' +
  '</w:abstractNum><w:abstractNum w:abstractNumId="1">' +
  '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1"/><w:pStyle w:val="Heading1"/></w:lvl>' +
  '<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2"/></w:lvl>' +
  '</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>';
const STYLES = `<w:styles ${NAMESPACES}>` +
  '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Heading1"/><w:pPr><w:numPr><w:ilvl w:val="1"/></w:numPr></w:pPr></w:style>' +
  "</w:styles>";

function wordPackage(body: string, parts: Record<string, string> = { "word/numbering.xml": NUMBERING, "word/styles.xml": STYLES }): Uint8Array {
  const relationships = [
    '<Relationship Id="rNum" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>',
    '<Relationship Id="rStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>',
    '<Relationship Id="rPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/p.png"/>',
  ];
  return zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="png" ContentType="image/png"/></Types>'),
    "word/document.xml": text(body.startsWith("<?xml") ? body : `<w:document ${NAMESPACES}><w:body>${body}</w:body></w:document>`),
    "word/_rels/document.xml.rels": text(`<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${relationships.join("")}</Relationships>`),
    "word/media/p.png": new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    ...Object.fromEntries(Object.entries(parts).map(([name, part]) => [name, text(part)])),
  });
}

const convert = async (body: string, parts?: Record<string, string>) => {
  const bytes = wordPackage(body, parts);
  return (await convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS })).html;
};

const item = (s: string, level: number, properties = "") =>
  `<w:p><w:pPr><w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="1"/></w:numPr>${properties}</w:pPr><w:r><w:t>${s}</w:t></w:r></w:p>`;
const plain = (s: string, style?: string) => `<w:p>${style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : ""}<w:r><w:t>${s}</w:t></w:r></w:p>`;
const table = (cell: string) => `<w:tbl><w:tr><w:tc>${cell}</w:tc></w:tr></w:tbl>`;
const LABEL = (width: string, pad = "0") => `<span style="display:inline-block;box-sizing:border-box;min-width:${width};padding-right:${pad};text-indent:0">`;

/** The paragraphs' texts as the page shows them, labels included. */
const texts = (html: string) => Array.from(new DOMParser().parseFromString(sanitizeDocxHtml(html), "text/html").body.querySelectorAll("p, h1, h2, li"), (e) => e.textContent);

describe("numbered paragraphs", () => {
  it("show Word's labels across levels, other paragraphs and tables, with no list of the converter's", async () => {
    const html = await convert([
      item("总则", 0), item("范围", 1), item("本规范适用于", 2), item("术语", 2), plain("注：以下为说明。"),
      item("要求", 1), table(item("表内条款", 2)), item("验收标准", 0), item("组织", 1),
    ].join(""));
    expect(html).not.toMatch(/<(ol|ul|li)\b/);
    expect(texts(html)).toEqual([
      "一、总则", "（一）范围", "1. 本规范适用于", "2. 术语", "注：以下为说明。", "（二）要求", "1. 表内条款", "二、验收标准", "（一）组织",
    ]);
  });

  it("give each paragraph the level's indent, its own indent first, in the sanitised page", async () => {
    const html = sanitizeDocxHtml(await convert(item("范围", 1) + item("要求", 1, '<w:ind w:left="1260" w:hanging="630"/>') + item("条款", 2, '<w:ind w:firstLine="420"/>')));
    expect(html).toBe(
      `<p style="padding-left:42pt;text-indent:-21pt">${LABEL("21pt", "0.5em")}（一）</span>范围</p>` +
      `<p style="padding-left:63pt;text-indent:-31.5pt">${LABEL("31.5pt", "0.5em")}（二）</span>要求</p>` +
      `<p style="padding-left:0pt;text-indent:21pt">${LABEL("0pt")}1. </span>条款</p>`,
    );
  });

  it("of headings numbered by their styles become headings with their numbers", async () => {
    const html = await convert(plain("概述", "Heading1") + plain("背景", "Heading2") + plain("目标", "Heading2") + plain("设计", "Heading1") + plain("接口", "Heading2"));
    expect(html).toMatch(/^<h1 style=/);
    expect(texts(html)).toEqual(["1概述", "1.1背景", "1.2目标", "2设计", "2.1接口"].map((t) => t.replace(/^([\d.]+)/, "$1\t")));
  });

  it("are counted where the converter reads them: the fallback of alternate content, not its first choice", async () => {
    const choice = `<mc:AlternateContent><mc:Choice Requires="wps">${item("选择中的条款", 0)}</mc:Choice><mc:Fallback>${item("后备中的条款", 0)}</mc:Fallback></mc:AlternateContent>`;
    const html = await convert(`<w:p><w:r>${choice}</w:r></w:p>${item("下一条", 0)}`);
    expect(texts(html).filter((t) => t !== "")).toEqual(expect.arrayContaining(["一、后备中的条款", "二、下一条"]));
    expect(html).not.toContain("选择中的条款");
  });

  it("are numbered by their own properties, not those a tracked change kept", async () => {
    const change = '<w:pPrChange w:id="1" w:author="a"><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr></w:pPrChange>';
    const html = await convert(`<w:p><w:pPr><w:numPr><w:ilvl w:val="2"/><w:numId w:val="1"/></w:numPr>${change}</w:pPr><w:r><w:t>条款</w:t></w:r></w:p>` +
      `<w:p><w:pPr>${change}</w:pPr><w:r><w:t>正文</w:t></w:r></w:p>`);
    expect(texts(html)).toEqual(["1. 条款", "正文"]);
  });

  it("joined by a deleted paragraph mark show the first paragraph's label alone, the next one not counted", async () => {
    const deletedMark = '<w:rPr><w:del w:id="7" w:author="a" w:date="2024-01-01T00:00:00Z"/></w:rPr>';
    const html = await convert([
      item("总则", 0, deletedMark), item("范围", 0), item("要求", 0), item("条款", 2, deletedMark), item("术语", 2, deletedMark), plain("正文"),
      item("附则", 0),
    ].join(""));
    expect(texts(html)).toEqual(["一、总则范围", "二、要求", "1. 条款术语正文", "三、附则"]);
  });

  it("read the same in a document that binds the namespace to another prefix", async () => {
    const body = '<x:p><x:pPr><x:numPr><x:ilvl x:val="2"/><x:numId x:val="1"/></x:numPr></x:pPr><x:r><x:t>条款</x:t></x:r></x:p>';
    const html = await convert(`<?xml version="1.0"?><x:document xmlns:x="${W_NS}"><x:body>${body}</x:body></x:document>`);
    expect(texts(html)).toEqual(["1. 条款"]);
  });

  it("keep the converter's lists without a numbering part, as before", async () => {
    expect(await convert(item("条款", 0), {})).toBe("<p>条款</p>");
  });
});

describe("labelLayout", () => {
  const pt = (value: number) => ({ value, unit: "pt" as const });
  it.each([
    ["a hanging label followed by a tab reaches to the indent", { left: pt(36), hanging: pt(18) }, "tab", "tovalen-list_36pt_-18pt_18pt", "1."],
    ["a label followed by a tab where nothing hangs", { firstLine: pt(21) }, "tab", "tovalen-list_0pt_21pt_0pt", "1.\t"],
    ["a label followed by a space", { left: pt(36), hanging: pt(18) }, "space", "tovalen-list_36pt_-18pt_0pt", "1. "],
    ["a label hanging past the column's edge starts at the edge", { left: pt(10), hanging: pt(18) }, "nothing", "tovalen-list_10pt_-10pt_0pt", "1."],
    ["a negative left indent", { left: pt(-20), hanging: pt(18) }, "tab", "tovalen-list_0pt_0pt_0pt", "1.\t"],
    ["indents in characters", { left: { value: 2, unit: "em" as const }, hanging: { value: 2, unit: "em" as const } }, "tab", "tovalen-list_2em_-2em_2em", "1."],
    ["an absurd indent is bounded", { left: pt(1e9) }, "nothing", "tovalen-list_999pt_0pt_0pt", "1."],
  ] as const)("%s", (_, indent, suffix, bookmark, shown) => {
    expect(labelLayout("1.", indent, suffix)).toEqual({ bookmark, text: shown });
  });
});

const drawing = (uri: string, inner: string) =>
  `<w:r><w:drawing><wp:inline><wp:docPr id="1" name="x"/><a:graphic><a:graphicData uri="${uri}">${inner}</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>`;
const CHART = drawing("http://schemas.openxmlformats.org/drawingml/2006/chart", '<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rChart"/>');
const DIAGRAM = drawing("http://schemas.openxmlformats.org/drawingml/2006/diagram", '<dgm:relIds xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" r:dm="rD"/>');
const PICTURE = drawing("http://schemas.openxmlformats.org/drawingml/2006/picture", '<pic:pic><pic:blipFill><a:blip r:embed="rPic"/></pic:blipFill></pic:pic>');
const OLE = '<w:r><w:object><v:shape id="o1" style="width:100pt;height:50pt"><v:imagedata r:id="rPic"/></v:shape><o:OLEObject Type="Embed" ProgID="Excel.Sheet.12" r:id="rOle"/></w:object></w:r>';

describe("objects the converter leaves out", () => {
  it.each([
    ["a chart", CHART, '<p>前<img alt="图表" />后</p>'],
    ["a SmartArt diagram", DIAGRAM, '<p>前<img alt="SmartArt 图形" />后</p>'],
    ["an embedded object, its preview picture with it", OLE, '<p>前<img alt="嵌入对象" />后</p>'],
    ["a picture stays a picture", PICTURE, '<p>前<img src="data:image/png;base64,iVBORw0KGgo=" />后</p>'],
    ["a chart in the first choice of alternate content, its picture fallback shown", `<mc:AlternateContent><mc:Choice Requires="c14">${CHART}</mc:Choice><mc:Fallback>${PICTURE}</mc:Fallback></mc:AlternateContent>`,
      '<p>前<img src="data:image/png;base64,iVBORw0KGgo=" />后</p>'],
  ])("%s", async (_, object, html) => {
    expect(await convert(`<w:p><w:r><w:t>前</w:t></w:r>${object}<w:r><w:t>后</w:t></w:r></w:p>`)).toBe(html);
  });

  it("are drawn like a picture left out once sanitised", async () => {
    expect(sanitizeDocxHtml(await convert(`<w:p>${CHART}${CHART}</w:p>`))).toBe('<p><img alt="图表"><img alt="图表"></p>');
  });
});

describe("marksAsHtml", () => {
  it("leaves the document's own use of the marks' styles no more than a plain span", () => {
    expect(marksAsHtml('<p><span class="tovalen-left-out">"x" onerror="a()</span><a id="tovalen-list_x"></a><span class="tovalen-list-label">y</span></p>'))
      .toBe('<p><span>"x" onerror="a()</span><span>y</span></p>');
  });
});
