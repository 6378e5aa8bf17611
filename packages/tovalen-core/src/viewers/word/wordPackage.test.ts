// @vitest-environment jsdom
// The Word converter reading a package through our reader: what it converts (ruby and check
// boxes included), the style map it never takes from the file, and the bounds on what it reads:
// the start of a long document, pictures past their bounds as placeholders, and the documents
// that are refused.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { checkBoxesAsText } from "./wordHtml";
import { readZipDirectory } from "../zip/centralDirectory";
import { convertWordPackage, DocumentTooLargeError, type WordLimits } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";

const text = (s: string) => new TextEncoder().encode(s);
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const V = 'xmlns:v="urn:schemas-microsoft-com:vml"';
const W14 = 'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"';
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

/** The start of a PNG file declaring `width` × `height` pixels: all a header reader needs. */
function pngOf(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}

const paragraph = (body: string, style?: string) =>
  `<w:p>${style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : ""}${body}</w:p>`;
const run = (s: string) => `<w:r><w:t xml:space="preserve">${s}</w:t></w:r>`;
const picture = (id: string) => `<w:r><w:pict><v:shape><v:imagedata r:id="${id}"/></v:shape></w:pict></w:r>`;

// A package of one document part, a style named Banner (unless `styles` is false: no styles part), its pictures (image1.png, image2.png, …
// under the relationships rPic1, rPic2, …) and, when given, a style map.
function wordPackage(body: string, { styleMap, pictures = [PNG], styles = true }: { styleMap?: string; pictures?: Uint8Array[]; styles?: boolean } = {}): Uint8Array {
  const relationships = pictures.map(
    (_, i) => `<Relationship Id="rPic${i + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image${i + 1}.png"/>`,
  );
  return zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="png" ContentType="image/png"/></Types>'),
    "word/document.xml": text(`<w:document ${W} ${R} ${V} ${W14}><w:body>${body}</w:body></w:document>`),
    ...(styles ? { "word/styles.xml": text(`<w:styles ${W}><w:style w:type="paragraph" w:styleId="Banner"><w:name w:val="Banner"/></w:style></w:styles>`) } : {}),
    "word/_rels/document.xml.rels": text(`<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${relationships.join("")}</Relationships>`),
    ...Object.fromEntries(pictures.map((data, i) => [`word/media/image${i + 1}.png`, data])),
    ...(styleMap === undefined ? {} : { "mammoth/style-map": text(styleMap) }),
  });
}

const convert = (bytes: Uint8Array, limits: Partial<WordLimits> = {}) =>
  convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS, ...limits });

const failureOf = (promise: Promise<unknown>) => promise.then(() => null, (error: unknown) => error as Error);

describe("convertWordPackage", () => {
  it("gives the converter the document's parts and pictures", async () => {
    expect(await convert(wordPackage(paragraph(run("a & b")) + paragraph(picture("rPic1"))))).toEqual({
      html: '<p>a &amp; b</p><img src="data:image/png;base64,iVBORw0KGgoBAgME" />',
      picturesLeftOut: 0,
    });
  });

  it("reads no part more once nobody waits for the conversion", async () => {
    const bytes = wordPackage(paragraph(run("a")) + paragraph(picture("rPic1")));
    let asked = 0;
    const stillWanted = () => ++asked <= 1;
    const failure = await failureOf(convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS }, stillWanted));
    expect(failure?.message).toBe("转换已被新的预览取代");
    expect(asked).toBe(2);
  });

  it("converts a package without a styles part whose table and paragraph name styles", async () => {
    const table = '<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/></w:tblPr><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr></w:tbl>';
    const { html } = await convert(wordPackage(table + paragraph(run("段"), "Banner"), { styles: false }));
    expect(html).toBe("<table><tr><td><p>格</p></td></tr></table><p>段</p>");
  });

  it("leaves the file's own style map unread", async () => {
    const styleMap = "p[style-name='Banner'] => div.fixed.inset-0[style='position:fixed']:fresh";
    const { html } = await convert(wordPackage(paragraph(run("Tovalen 安全提示"), "Banner"), { styleMap }));
    expect(html).toBe("<p>Tovalen 安全提示</p>");
  });

  // What a document says that the converter would leave out or write as a form field.
  it.each([
    ["a ruby's base text, with its reading",
      paragraph(run("姓名注音：") + "<w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>zhāng wěi</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>张伟</w:t></w:r></w:rubyBase></w:ruby></w:r>"),
      "<p>姓名注音：<ruby>张伟<rt>zhāng wěi</rt></ruby></p>"],
    ["rubies side by side, formatting kept",
      paragraph(["東:とう", "京:きょう"].map((pair) => pair.split(":")).map(([base, reading]) =>
        `<w:r><w:rPr><w:b/></w:rPr><w:ruby><w:rt><w:r><w:t>${reading}</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>${base}</w:t></w:r></w:rubyBase></w:ruby></w:r>`).join("") + run("です")),
      "<p><strong><ruby>東<rt>とう</rt>京<rt>きょう</rt></ruby></strong>です</p>"],
    ["check boxes of content controls",
      [["1", "已签署劳动合同"], ["0", "已提交体检报告"]].map(([checked, label]) => paragraph(
        `<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val="${checked}"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr>` +
        `<w:sdtContent><w:r><w:t>${checked === "1" ? "☒" : "☐"}</w:t></w:r></w:sdtContent></w:sdt>${run(` ${label}`)}`)).join(""),
      "<p>☒ 已签署劳动合同</p><p>☐ 已提交体检报告</p>"],
    ["legacy check-box fields",
      [["<w:checked/>", "已签署"], ["", "未签署"]].map(([checked, label]) => paragraph(
        `<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:checkBox><w:sizeAuto/><w:default w:val="0"/>${checked}</w:checkBox></w:ffData></w:fldChar></w:r>` +
        `<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>${run(` ${label}`)}`)).join(""),
      "<p>☒ 已签署</p><p>☐ 未签署</p>"],
  ])("shows %s", async (_, body, expected) => {
    const { html } = await convert(wordPackage(body));
    expect(checkBoxesAsText(html)).toBe(expected);
  });

  it("shows the start of a document past the bound, cut after the last paragraph that fits", async () => {
    const body = Array.from({ length: 400 }, (_, i) => paragraph(run(`第 ${i + 1} 段`))).join("");
    const { html, cut } = await convert(wordPackage(body), { cost: 200 * 3 * 6000 });
    const shown = html.match(/<p>第 \d+ 段<\/p>/g) ?? [];
    expect(shown.length).toBe(cut?.blocks);
    expect(shown.at(-1)).toBe(`<p>第 ${cut?.blocks} 段</p>`);
    expect(cut?.blocks).toBeGreaterThan(10);
    expect(cut?.blocks).toBeLessThan(400);
    expect(cut?.shownFraction).toBeGreaterThan(0);
    expect(cut?.shownFraction).toBeLessThan(1);
  });

  // The estimate: 20 bytes of page memory per byte of text read, 6,000 per element.
  it.each([
    ["a first paragraph of too much text", paragraph(run("x".repeat(60_000))) + paragraph(run("b")), "word/document.xml"],
    ["a first table row of too many cells", `<w:tbl><w:tr>${"<w:tc><w:p/></w:tc>".repeat(200)}</w:tr></w:tbl>`, "word/document.xml"],
  ])("refuses %s", async (_, body, part) => {
    const failure = await failureOf(convert(wordPackage(body), { cost: 1 << 20 }));
    expect(failure).toBeInstanceOf(DocumentTooLargeError);
    expect(failure?.message).toMatch(/^转换该文档预计至少需要 \d+ MiB 内存，超过预览上限 1 MiB（在部件 .+ 处）$/);
    expect(failure?.message).toContain(part);
  });

  it("refuses a document whose other parts alone pass the bound", async () => {
    const failure = await failureOf(convert(wordPackage(paragraph(run("a"))), { cost: 4096 }));
    expect(failure).toBeInstanceOf(DocumentTooLargeError);
    expect(failure?.message).not.toContain("word/document.xml");
  });

  it.each([
    ["a picture past its own pixel bound", [pngOf(20000, 20000), pngOf(100, 100)], {}, ["图片过大未显示：20000×20000 像素", "src"]],
    ["pictures past the document's pixel bound", [pngOf(8000, 8000), pngOf(8000, 8000)], {}, ["src", "图片未显示：文档的图片超出预览总量"]],
    // 25 million pixels are 100 MB decoded: the second passes what the estimate leaves.
    ["pictures past what the estimate leaves", [pngOf(5000, 5000), pngOf(5000, 5000)], { cost: 150e6 }, ["src", "图片未显示：文档的图片超出预览总量"]],
  ])("leaves out %s and shows the rest of the document", async (_, pictures, limits, expected) => {
    const body = paragraph(run("前")) + pictures.map((_, i) => paragraph(picture(`rPic${i + 1}`))).join("") + paragraph(run("后"));
    const { html, picturesLeftOut } = await convert(wordPackage(body, { pictures }), limits);
    const images = [...html.matchAll(/<img ([^>]*)\/>/g)].map(([, attributes]) =>
      attributes!.includes('src="data:image/png;base64,') ? "src" : /alt="([^"]*)"/.exec(attributes!)?.[1]);
    expect(images).toEqual(expected);
    expect(picturesLeftOut).toBe(1);
    expect(html).toMatch(/^<p>前<\/p>.*<p>后<\/p>$/);
  });
});
