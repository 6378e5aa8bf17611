// A part's tags read from its text: what is a tag and what is not, names by their local part,
// attributes decoded.
import { describe, expect, it } from "vitest";

import { readAttributes, readXmlItems, rootName, scanTags } from "./wordXmlText";

const tags = (text: string) => {
  const seen: string[] = [];
  scanTags(text, (tag) => {
    seen.push(`${tag.closing ? "/" : ""}${tag.prefix}|${tag.name}${tag.empty ? "/" : ""}`);
  });
  return seen;
};

describe("scanTags", () => {
  it.each([
    ["prefixes, empty and end tags", '<w:p a="1"><w:r/></w:p>', ["w|p", "w|r/", "/w|p"]],
    ["a name without a prefix", "<Types><Default/></Types>", ["|Types", "|Default/", "/|Types"]],
    ["comments, CDATA, instructions and a declaration step over their insides", '<?xml version="1.0"?><!DOCTYPE x><a><!-- <b> --><![CDATA[<c>]]></a>', ["|a", "/|a"]],
    ["a > inside a quoted value", '<a t="x > y" u="2"><b/></a>', ["|a", "|b/", "/|a"]],
    ["a tag left open ends the walk", '<a><b c="1"', ["|a"]],
  ])("%s", (_, text, expected) => {
    expect(tags(text)).toEqual(expected);
  });

  it("reads attributes by local name, references decoded", () => {
    const text = `<w:lvlText w:val="&#61623;&amp;%1" xml:space='preserve'/>`;
    let attributes: Record<string, string> = {};
    scanTags(text, (tag) => {
      attributes = readAttributes(text, tag);
    });
    expect(attributes).toEqual({ val: "\uf0b7&%1", space: "preserve" });
  });

  it("builds a tree of a definition part and names its root", () => {
    const text = '<?xml version="1.0"?><w:numbering><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>';
    expect(rootName(text)).toBe("numbering");
    expect(readXmlItems(text).children[0]).toEqual({
      name: "numbering", attributes: {},
      children: [{ name: "num", attributes: { numId: "1" }, children: [{ name: "abstractNumId", attributes: { val: "0" }, children: [] }] }],
    });
  });
});

// Inputs on which a scan that goes back over what it read takes hours; read once, each takes a
// few milliseconds. The cases assert only that the scan ends with the right reading.
describe("a hostile part is read in one pass", () => {
  const LONG = 4_000_000;
  it.each([
    ["a value holding millions of \">\"", `<w:pStyle w:val="${">".repeat(LONG)}"/><w:b/>`, ["w|pStyle/", "w|b/"]],
    ["a tag holding millions of quoted values", `<w:p${' a=""'.repeat(LONG / 4)}><w:r/></w:p>`, ["w|p", "w|r/", "/w|p"]],
  ])("%s", (_, text, expected) => {
    expect(tags(text)).toEqual(expected);
  }, 120_000);

  it("a million tags without a prefix", () => {
    let count = 0;
    let unprefixed = 0;
    scanTags("<a/>".repeat(LONG / 4), (tag) => {
      count++;
      if (tag.name === "a" && tag.prefix === "") unprefixed++;
    });
    expect([count, unprefixed]).toEqual([LONG / 4, LONG / 4]);
  }, 120_000);

  it.each([
    ["attribute text without \"=\"", `<w:pStyle ${"a".repeat(400_000)} w:val="x"/>`, { val: "x" }],
    ["attribute text of spaces and names", `<w:pStyle ${"a ".repeat(200_000)}w:val="x"/>`, { val: "x" }],
    ["a value holding millions of \">\"", `<w:pStyle w:val="${">".repeat(LONG)}"/>`, { val: ">".repeat(LONG) }],
  ])("reads the attributes of %s", (_, text, expected) => {
    let attributes: Record<string, string> = {};
    scanTags(text, (tag) => {
      attributes = readAttributes(text, tag);
    });
    expect(attributes).toEqual(expected);
  }, 120_000);
});
