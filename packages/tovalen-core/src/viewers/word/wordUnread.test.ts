// @vitest-environment jsdom
// A Word part without the markup the converter does not read: what goes, what stays, and that the
// converter's HTML is the same either way.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { convertWordPackage } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";
import { withoutUnreadMarkup } from "./wordUnread";

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const W14 = 'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"';
const documentOf = (body: string, declarations = `${W} ${W14}`) => `<?xml version="1.0"?><w:document ${declarations}><w:body>${body}</w:body></w:document>`;

describe("withoutUnreadMarkup", () => {
  it.each([
    ["run properties the converter ignores go, those it reads stay",
      '<w:rPr><w:b/><w:bCs/><w:color w:val="000000"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr>',
      '<w:rPr><w:b/><w:sz w:val="24"/></w:rPr>'],
    ["paragraph properties likewise",
      '<w:pPr><w:pStyle w:val="Normal"/><w:widowControl/><w:spacing w:before="0" w:after="140"/><w:ind w:firstLine="480"/><w:jc w:val="both"/></w:pPr>',
      '<w:pPr><w:pStyle w:val="Normal"/><w:ind w:firstLine="480"/><w:jc w:val="both"/></w:pPr>'],
    ["a run's fonts keep only the Latin one",
      '<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:eastAsia="Noto Serif CJK SC"/><w:rFonts w:eastAsia="SimSun"/>',
      '<w:rFonts w:ascii="Liberation Serif"/><w:rFonts/>'],
    ["revision and paragraph ids go, other attributes stay",
      '<w:p w:rsidR="00A1" w:rsidRDefault="00A1" w14:paraId="1A2B" w14:textId="77"><w:r w:rsidRPr="00B2"><w:t xml:space="preserve">x</w:t></w:r></w:p>',
      '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ["an element written with content, another namespace's, comments and text stay",
      '<w:color w:val="1"></w:color><w14:shadow/><!-- <w:lang/> --><w:t>&lt;w:lang/&gt; w:rsidR="1"</w:t>',
      '<w:color w:val="1"></w:color><w14:shadow/><!-- <w:lang/> --><w:t>&lt;w:lang/&gt; w:rsidR="1"</w:t>'],
    ["a \">\" inside a value is inside its tag", '<w:lang w:val="a>b"/><w:b/>', "<w:b/>"],
  ])("%s", (_, body, expected) => {
    expect(withoutUnreadMarkup(documentOf(body))).toBe(documentOf(expected));
  });

  it("reads a tag of 400,000 spaces and a revision id in one pass", () => {
    const spaces = " ".repeat(400_000);
    expect(withoutUnreadMarkup(documentOf(`<w:p${spaces}w:rsidR="00A1"${spaces}w:x="1"${spaces}/>`))).toBe(documentOf(`<w:p${spaces}w:x="1"${spaces}/>`));
  }, 120_000);

  it("leaves a part that binds WordprocessingML to another prefix as it is", () => {
    const text = '<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><x:body><w:lang/></x:body></x:document>';
    expect(withoutUnreadMarkup(text)).toBe(text);
  });
});

describe("the converter without the unread markup", () => {
  const text = (s: string) => new TextEncoder().encode(s);
  const convert = (runProperties: string) => {
    const run = (properties: string, s: string) => `<w:r><w:rPr>${runProperties}${properties}</w:rPr><w:t xml:space="preserve">${s}</w:t></w:r>`;
    const body = `<w:p w:rsidR="00A1"><w:pPr><w:spacing w:after="140"/><w:jc w:val="center"/></w:pPr>${run("<w:b/>", "粗")}${run("<w:i/>", "斜")}${run('<w:u w:val="single"/>', "线")}` +
      `${run("<w:strike/>", "删")}${run('<w:vertAlign w:val="superscript"/>', "上")}${run("", "常")}</w:p>`;
    const bytes = zipSync({
      "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
      "word/document.xml": text(documentOf(body)),
    });
    return convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS });
  };

  it("writes the same HTML for runs carrying every unread property as for bare ones", async () => {
    const heavy = '<w:rFonts w:ascii="A" w:hAnsi="A" w:eastAsia="B" w:cs="C"/><w:bCs/><w:iCs/><w:color w:val="000000"/><w:sz w:val="24"/>' +
      '<w:szCs w:val="24"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="hi-IN"/><w:kern w:val="2"/><w:shd w:fill="auto"/>';
    const shown = await convert(heavy);
    // Underlines have no mapping of their own in the converter's defaults.
    expect(shown.html).toBe("<p><strong>粗</strong><em>斜</em>线<s>删</s><sup>上</sup>常</p>");
    expect(shown).toEqual(await convert('<w:rFonts w:ascii="A"/><w:sz w:val="24"/>'));
  });
});
