// The Word converter reading a package through our reader: what it converts, the style map it
// never takes from the file, and the bounds on what it reads.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "./centralDirectory";
import { convertWordPackage, DocumentTooLargeError } from "./wordPackage";

const text = (s: string) => new TextEncoder().encode(s);
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const V = 'xmlns:v="urn:schemas-microsoft-com:vml"';
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

const paragraph = (body: string, style?: string) =>
  `<w:p>${style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : ""}${body}</w:p>`;
const run = (s: string) => `<w:r><w:t>${s}</w:t></w:r>`;

// A package of one document part, a style named Banner, one picture and, when given, a style map.
function wordPackage(body: string, styleMap?: string, picture: Uint8Array = PNG): Uint8Array {
  return zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="png" ContentType="image/png"/></Types>'),
    "word/document.xml": text(`<w:document ${W} ${R} ${V}><w:body>${body}</w:body></w:document>`),
    "word/styles.xml": text(`<w:styles ${W}><w:style w:type="paragraph" w:styleId="Banner"><w:name w:val="Banner"/></w:style></w:styles>`),
    "word/_rels/document.xml.rels": text(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>',
    ),
    "word/media/image1.png": picture,
    ...(styleMap === undefined ? {} : { "mammoth/style-map": text(styleMap) }),
  });
}

const PICTURE = `<w:r><w:pict><v:shape><v:imagedata r:id="rPic"/></v:shape></w:pict></w:r>`;

const convert = (bytes: Uint8Array, limit?: number) => convertWordPackage(bytes, readZipDirectory(bytes), limit);

describe("convertWordPackage", () => {
  it("gives the converter the document's parts and pictures", async () => {
    expect(await convert(wordPackage(paragraph(run("a & b")) + paragraph(PICTURE)))).toBe(
      '<p>a &amp; b</p><img src="data:image/png;base64,iVBORw0KGgoBAgME" />',
    );
  });

  it("leaves the file's own style map unread", async () => {
    const styleMap = "p[style-name='Banner'] => div.fixed.inset-0[style='position:fixed']:fresh";
    expect(await convert(wordPackage(paragraph(run("Tovalen 安全提示"), "Banner"), styleMap))).toBe("<p>Tovalen 安全提示</p>");
  });

  // The estimate: 20 bytes of page memory per byte read, 2,560 per "<" of text read.
  it.each([
    ["text, by its bytes", paragraph(run("x".repeat(60_000))), /word\/document\.xml/],
    ["text, by its markup", paragraph(run("x")).repeat(500), /word\/document\.xml/],
    ["a picture, by its bytes", paragraph(PICTURE), /word\/media\/image1\.png/],
  ])("refuses %s past the bound", async (_, body, part) => {
    const picture = new Uint8Array(100_000);
    picture.set(PNG);
    const failure: unknown = await convert(wordPackage(body, undefined, picture), 1 << 20).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(DocumentTooLargeError);
    expect((failure as Error).message).toMatch(/^转换该文档预计至少需要 \d+ MiB 内存，超过预览上限 1 MiB（在部件 .+ 处）$/);
    expect((failure as Error).message).toMatch(part);
  });
});
