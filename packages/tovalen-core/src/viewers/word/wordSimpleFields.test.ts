// @vitest-environment jsdom
// Simple fields shown by their stored results: alone, in tables and inside other markup.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { convertWordPackage } from "./wordPackage";
import { withSimpleFieldResults } from "./wordSimpleFields";

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const run = (s: string) => `<w:r><w:t xml:space="preserve">${s}</w:t></w:r>`;
const field = (instruction: string, result: string) => `<w:fldSimple w:instr="${instruction}">${result}</w:fldSimple>`;

describe("withSimpleFieldResults", () => {
  it.each([
    ["a field's runs stay where the field was", `<w:p>${run("日期：")}${field(" DATE \\@ &quot;yyyy-MM-dd&quot; ", run("2024-05-01"))}</w:p>`,
      `<w:p>${run("日期：")}${run("2024-05-01")}</w:p>`],
    ["an instruction holding a '>' in quotes", `<w:p>${field("IF 2 &gt; 1 &quot;a>b&quot;", run("是"))}</w:p>`, `<w:p>${run("是")}</w:p>`],
    ["a field without a result leaves nothing", '<w:p><w:fldSimple w:instr="PAGE"/></w:p>', "<w:p></w:p>"],
    ["fields nested in a field and in a link", `<w:hyperlink w:anchor="a">${field("REF a", field("PAGE", run("3")))}</w:hyperlink>`,
      `<w:hyperlink w:anchor="a">${run("3")}</w:hyperlink>`],
    ["another prefix", '<x:p><x:fldSimple x:instr="PAGE"><x:r><x:t>7</x:t></x:r></x:fldSimple></x:p>', "<x:p><x:r><x:t>7</x:t></x:r></x:p>"],
    ["a text only naming a field is left as it is", `<w:p>${run("fldSimple")}</w:p>`, `<w:p>${run("fldSimple")}</w:p>`],
  ])("%s", (_, xml, shown) => {
    expect(withSimpleFieldResults(xml)).toBe(shown);
  });
});

describe("a converted document", () => {
  it("shows simple fields' results in its paragraphs and table cells", async () => {
    const cell = (name: string, value: string) => `<w:tc><w:p>${run(name)}</w:p></w:tc><w:tc><w:p>${field(` DOCPROPERTY ${name} `, run(value))}</w:p></w:tc>`;
    const body = `<w:p>${run("日期：")}${field(" DATE ", run("2024-05-01"))}</w:p>` +
      `<w:tbl><w:tr>${cell("Title", "年度报告")}</w:tr><w:tr>${cell("Author", "张三")}</w:tr></w:tbl>`;
    const text = (s: string) => new TextEncoder().encode(s);
    const bytes = zipSync({
      "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
      "word/document.xml": text(`<w:document ${W}><w:body>${body}</w:body></w:document>`),
      "word/styles.xml": text(`<w:styles ${W}/>`),
    });
    const { html } = await convertWordPackage(bytes, readZipDirectory(bytes));
    expect(html).toBe(
      "<p>日期：2024-05-01</p><table><tr><td><p>Title</p></td><td><p>年度报告</p></td></tr><tr><td><p>Author</p></td><td><p>张三</p></td></tr></table>",
    );
  });
});
