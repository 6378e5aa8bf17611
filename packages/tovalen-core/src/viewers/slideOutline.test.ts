// The slide outline: which parts are slides and in what order, and the text read from each.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { decodeXmlReferences, readSlideOutline, slidePartNames, slideText } from "./slideOutline";
import { readZipDirectory, ZipFormatError } from "./zip/centralDirectory";
import { PackageTooLargeError } from "./zip/officePackage";

const xml = (s: string) => new TextEncoder().encode(s);

describe("slidePartNames", () => {
  it("keeps exactly ppt/slides/slideN.xml, ordered by N, equal numbers in package order", () => {
    expect(
      slidePartNames([
        "ppt/slides/slide10.xml",
        "ppt/slides/_rels/slide1.xml.rels",
        "ppt/slides/slide2.xml",
        "ppt/slides/slide1.xml",
        "ppt/slides/Slide3.xml",
        "ppt/slides/slide.xml",
        "xppt/slides/slide4.xml",
        "ppt/slides/slide01.xml",
        "ppt/slideLayouts/slideLayout1.xml",
      ]),
    ).toEqual(["ppt/slides/slide1.xml", "ppt/slides/slide01.xml", "ppt/slides/slide2.xml", "ppt/slides/slide10.xml"]);
  });
});

describe("slideText", () => {
  it.each([
    ["runs joined with one space and trimmed", "<a:t> Hello</a:t><a:t>World </a:t>", "Hello World"],
    ["a run with attributes or an empty run does not count", '<a:t xml:space="preserve">x</a:t><a:t/><a:t>y</a:t>', "y"],
    ["a run whose next tag is not its end tag does not count", "<a:t>a<a:br/>b</a:t><a:t>c</a:t>", "c"],
    ["the five entities", "<a:t>R&amp;D &lt;b&gt; &quot;q&quot; &apos;s&apos;</a:t>", "R&D <b> \"q\" 's'"],
    ["numeric references, decimal and hexadecimal", "<a:t>&#20013;&#x6587; &#x1F600;</a:t>", "中文 😀"],
    ["a reference is decoded once", "<a:t>&amp;lt;</a:t>", "&lt;"],
    ["references that stand for no character stay", "<a:t>&#xD800; &#1114112; &nbsp; &amp</a:t>", "&#xD800; &#1114112; &nbsp; &amp"],
    ["no runs", "<p:sp/>", ""],
    ["a run written as CDATA", "<a:t><![CDATA[Introduction to PHPPresentation]]></a:t>", "Introduction to PHPPresentation"],
    ["CDATA taken as it stands, text around it decoded", "<a:t>&lt;<![CDATA[R&amp;D <b>]]>&gt;</a:t>", "<R&amp;D <b>>"],
    ["a CDATA section without its end does not count", "<a:t><![CDATA[lost</a:t><a:t>kept</a:t>", ""],
    ["a run without its end tag does not count", "<a:t>open", ""],
  ])("%s", (_, slide, text) => {
    expect(slideText(slide)).toBe(text);
  });

  it("decodes references in any text", () => {
    expect(decodeXmlReferences("a &gt; b &#65;")).toBe("a > b A");
  });
});

describe("readSlideOutline", () => {
  const deck = zipSync({
    "ppt/slides/slide10.xml": xml("<a:t>ten</a:t>"),
    "ppt/slides/slide2.xml": xml("<p:sp/>"),
    "ppt/slides/slide1.xml": xml("<a:t>标题</a:t>"),
    "ppt/media/image1.png": [new Uint8Array(4096), { level: 0 }],
  });

  it("labels slides by position and marks a slide without text", async () => {
    expect(await readSlideOutline(deck, () => true)).toEqual([
      { label: "第 1 页", text: "标题" },
      { label: "第 2 页", text: "（无文字内容）" },
      { label: "第 3 页", text: "ten" },
    ]);
  });

  it("never reads a picture: one whose data cannot be found does not fail the outline", async () => {
    const picture = readZipDirectory(deck).find((entry) => entry.name.endsWith(".png"))!;
    const broken = deck.slice();
    new DataView(broken.buffer).setUint32(picture.localOffset, 0, true);
    expect(await readSlideOutline(broken, () => true)).toHaveLength(3);
  });

  it("stops past the bound on the slides' total, naming the slide", async () => {
    const big = zipSync({ "ppt/slides/slide1.xml": xml("<a:t>a</a:t>"), "ppt/slides/slide2.xml": xml(`<a:t>${"b".repeat(5000)}</a:t>`) });
    const failure: unknown = await readSlideOutline(big, () => true, 4096).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(PackageTooLargeError);
    expect((failure as Error).message).toBe("幻灯片解压时总量超过 1 MiB（在条目 ppt/slides/slide2.xml 处）");
  });

  it("stops at a slide whose recorded size is past the bound, before taking that much memory", async () => {
    const lying = zipSync({ "ppt/slides/slide1.xml": xml("<a:t>a</a:t>") });
    const view = new DataView(lying.buffer);
    let central = lying.length - 4;
    while (view.getUint32(central, true) !== 0x02014b50) central--;
    view.setUint32(central + 24, 0x7ffffff0, true); // the uncompressed size the directory records
    const failure: unknown = await readSlideOutline(lying, () => true, 4096).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(PackageTooLargeError);
  });

  it("answers null once nobody waits for it", async () => {
    expect(await readSlideOutline(deck, () => false)).toBeNull();
  });

  it("fails a file that is not a package", async () => {
    await expect(readSlideOutline(xml("plain text"), () => true)).rejects.toThrow(ZipFormatError);
  });
});
