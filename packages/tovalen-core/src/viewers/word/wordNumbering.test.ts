// Labels counted from a document's numbering and style parts, paragraph by paragraph in
// document order, as Word counts them.
import { describe, expect, it } from "vitest";

import { mergeIndent, readIndent, WordNumbering, type ParagraphNumbering } from "./wordNumbering";

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

const lvl = (ilvl: number, numFmt: string, text: string, extra = "", start = 1) =>
  `<w:lvl w:ilvl="${ilvl}"><w:start w:val="${start}"/><w:numFmt w:val="${numFmt}"/><w:lvlText w:val="${text}"/>${extra}</w:lvl>`;
const abstractNum = (id: number, ...levels: string[]) => `<w:abstractNum w:abstractNumId="${id}">${levels.join("")}</w:abstractNum>`;
const num = (id: number, abstractId: number, overrides = "") => `<w:num w:numId="${id}"><w:abstractNumId w:val="${abstractId}"/>${overrides}</w:num>`;
const numbering = (...items: string[]) => `<?xml version="1.0"?><w:numbering ${W}>${items.join("")}</w:numbering>`;
const style = (id: string, properties = "", basedOn?: string) =>
  `<w:style w:type="paragraph" w:styleId="${id}">${basedOn ? `<w:basedOn w:val="${basedOn}"/>` : ""}<w:pPr>${properties}</w:pPr></w:style>`;
const styles = (...items: string[]) => `<w:styles ${W}>${items.join("")}</w:styles>`;
const numPr = (numId: number, ilvl?: number) => `<w:numPr>${ilvl === undefined ? "" : `<w:ilvl w:val="${ilvl}"/>`}<w:numId w:val="${numId}"/></w:numPr>`;

// The levels of a Chinese document: 一、 / （一） / 1.
const CHINESE = abstractNum(0, lvl(0, "chineseCounting", "%1、"), lvl(1, "chineseCounting", "（%2）"), lvl(2, "decimal", "%3."));
// Decimal outlines: 1. / 1.1. / 1.1.1. and, as pandoc writes them, 1. / 1. / 1.
const OUTLINE = abstractNum(0, lvl(0, "decimal", "%1."), lvl(1, "decimal", "%1.%2."), lvl(2, "decimal", "%1.%2.%3."));
const PANDOC = abstractNum(0, lvl(0, "decimal", "%1."), lvl(1, "decimal", "%2."), lvl(2, "decimal", "%3."));
const startOverride = (ilvl: number, start: number) => `<w:lvlOverride w:ilvl="${ilvl}"><w:startOverride w:val="${start}"/></w:lvlOverride>`;
const restartAll = [0, 1, 2].map((ilvl) => startOverride(ilvl, 1)).join("");
const WINGDINGS = '<w:rPr><w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:hint="default"/></w:rPr>';
const p = (numId: string, ilvl?: number): ParagraphNumbering => ({ numId, ilvl });
const plain: ParagraphNumbering = {};

function labels(numberingXml: string, stylesXml: string | undefined, paragraphs: ParagraphNumbering[]): (string | null)[] {
  const counter = new WordNumbering(numberingXml, stylesXml);
  return paragraphs.map((paragraph) => counter.next(paragraph)?.text ?? null);
}

describe("WordNumbering", () => {
  it.each<[string, string, string | undefined, ParagraphNumbering[], (string | null)[]]>([
    [
      "levels restart the deeper ones and a list goes on after other paragraphs",
      numbering(CHINESE, num(1, 0)),
      undefined,
      [p("1", 0), p("1", 1), p("1", 2), p("1", 2), p("1", 1), plain, p("1", 0), p("1", 1), plain, plain, p("1", 0)],
      ["一、", "（一）", "1.", "2.", "（二）", null, "二、", "（一）", null, null, "三、"],
    ],
    [
      "nums of one definition share its counters; a start override restarts when first used",
      numbering(CHINESE, num(1, 0), num(2, 0), num(3, 0, '<w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride>')),
      undefined,
      [p("1", 0), p("2", 0), p("3", 0), p("3", 0), p("1", 0)],
      ["一、", "二、", "一、", "二、", "三、"],
    ],
    [
      "start values, a level without a start, lvlRestart and placeholders of several levels",
      numbering(
        abstractNum(0, lvl(0, "decimal", "%1", "", 3), lvl(1, "lowerLetter", "%1.%2", '<w:lvlRestart w:val="0"/>'),
          '<w:lvl w:ilvl="2"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2.%3"/></w:lvl>'),
        num(1, 0),
      ),
      undefined,
      [p("1", 0), p("1", 1), p("1", 2), p("1", 0), p("1", 1), p("1", 2)],
      ["3", "3.a", "3.a.0", "4", "4.b", "4.b.0"],
    ],
    [
      "isLgl writes every level of its text in decimal; a deeper level counts the levels above it as used at their start",
      numbering(abstractNum(0, lvl(0, "upperRoman", "第%1章"), lvl(1, "decimal", "%1.%2", "<w:isLgl/>")), num(1, 0)),
      undefined,
      [p("1", 1), p("1", 0), p("1", 1), p("1", 0), p("1", 1)],
      ["1.1", "第II章", "2.1", "第III章", "3.1"],
    ],
    [
      "a skipped level is counted as used, so the next paragraph at that level is its second",
      numbering(OUTLINE, num(1, 0)),
      undefined,
      [p("1", 0), p("1", 0), p("1", 2), p("1", 1), p("1", 2)],
      ["1.", "2.", "2.1.1.", "2.2.", "2.2.1."],
    ],
    [
      "pandoc's nested lists: each list a num restarting every level, the outer list counting on after the inner one",
      numbering(PANDOC, num(1, 0, restartAll), num(2, 0, restartAll), num(3, 0, restartAll)),
      undefined,
      [p("1", 0), p("1", 0), p("2", 1), p("2", 1), p("1", 0), p("1", 0), p("3", 0)],
      ["1.", "2.", "1.", "2.", "3.", "4.", "1."],
    ],
    [
      "a num's start overrides apply once, at its first paragraph at an overridden level",
      numbering(OUTLINE, num(1, 0), num(2, 0, restartAll), num(3, 0, startOverride(0, 1)), num(4, 0, startOverride(1, 7))),
      undefined,
      [p("1", 0), p("1", 1), p("3", 1), p("3", 0), p("3", 1), p("1", 0), p("2", 1), p("2", 0), p("4", 0), p("4", 1), p("4", 1), p("1", 0), p("4", 1)],
      ["1.", "1.1.", "1.2.", "1.", "1.1.", "2.", "2.1.", "3.", "4.", "4.7.", "4.8.", "5.", "5.1."],
    ],
    [
      "headings numbered by their styles, through basedOn and a level's link to its style; numId 0 takes numbering away",
      numbering(abstractNum(4, lvl(0, "decimal", "%1", '<w:pStyle w:val="Heading1"/>'), lvl(1, "decimal", "%1.%2"),
        lvl(2, "decimal", "%1.%2.%3", '<w:pStyle w:val="Heading3"/>')), num(7, 4)),
      styles(style("Heading1", numPr(7, 0)), style("Heading2", numPr(7, 1), "Heading1"), style("Heading3", numPr(7), "Heading2"),
        style("Appendix2", "", "Heading2"), style("Plain")),
      [{ styleId: "Heading1" }, { styleId: "Heading2" }, { styleId: "Heading3" }, { styleId: "Heading3" }, { styleId: "Appendix2" },
        { styleId: "Heading2", numId: "0" }, { styleId: "Plain" }, { styleId: "Heading1" }, { styleId: "Heading2", ilvl: 2 }],
      ["1", "1.1", "1.1.1", "1.1.2", "1.2", null, null, "2", "2.1.1"],
    ],
    [
      "a style only a level links to, as some writers leave it",
      numbering(abstractNum(2, lvl(0, "decimal", "%1)", '<w:pStyle w:val="ListNumber"/>')), num(5, 2)),
      styles(style("ListNumber")),
      [{ styleId: "ListNumber" }, { styleId: "ListNumber" }],
      ["1)", "2)"],
    ],
    [
      "a definition reached through a numbering style",
      numbering(abstractNum(1, '<w:numStyleLink w:val="Outline"/>'), abstractNum(2, '<w:styleLink w:val="Outline"/>', lvl(0, "upperLetter", "%1.")),
        num(1, 1), num(2, 2)),
      styles(`<w:style w:type="numbering" w:styleId="Outline"><w:pPr>${numPr(2)}</w:pPr></w:style>`),
      [p("1", 0), p("2", 0), p("1", 0)],
      ["A.", "B.", "C."],
    ],
    [
      "bullets show their own character, in the level's symbol font; a level overridden whole shows the override",
      numbering(abstractNum(0, lvl(0, "bullet", "\uf0b7"), lvl(1, "bullet", "o"), lvl(2, "bullet", "\u00a7", WINGDINGS)),
        num(1, 0), num(2, 0, `<w:lvlOverride w:ilvl="0">${lvl(0, "decimalEnclosedCircle", "%1")}</w:lvlOverride>`)),
      undefined,
      [p("1", 0), p("1", 1), p("1", 2), p("2", 0), p("2", 0)],
      ["•", "o", "▪", "②", "③"],
    ],
    [
      "a level overridden whole goes on counting with its definition; a num of another definition counts on its own",
      numbering(abstractNum(0, lvl(0, "decimal", "%1")), abstractNum(1, lvl(0, "decimal", "%1")), num(1, 0),
        num(2, 0, `<w:lvlOverride w:ilvl="0">${lvl(0, "upperLetter", "%1")}</w:lvlOverride>`),
        num(3, 1, `<w:lvlOverride w:ilvl="0">${lvl(0, "upperLetter", "%1")}</w:lvlOverride>`),
        num(4, 1, `<w:lvlOverride w:ilvl="0">${lvl(0, "upperLetter", "%1", "", 5)}</w:lvlOverride>`)),
      undefined,
      [p("1", 0), p("2", 0), p("2", 0), p("3", 0), p("3", 0), p("1", 0), p("4", 0)],
      ["1", "B", "C", "A", "B", "4", "C"],
    ],
    [
      "an unknown num, a level not defined and a numbering part missing give no label",
      numbering(CHINESE, num(1, 0), num(2, 9)),
      undefined,
      [p("3", 0), p("2", 0), p("1", 5), p("1")],
      [null, null, null, "一、"],
    ],
  ])("%s", (_, numberingXml, stylesXml, paragraphs, expected) => {
    expect(labels(numberingXml, stylesXml, paragraphs)).toEqual(expected);
  });

  it("numbers nothing without a numbering part", () => {
    expect(labels("", styles(style("Heading1", numPr(1, 0))), [{ styleId: "Heading1" }, p("1", 0)])).toEqual([null, null]);
  });

  it.each([
    ["a start of millions in letters", lvl(0, "upperLetter", "%1", "", 26 * 20_000_000), /^([A-Z])\1{255}…$/],
    ["a start too long to be a number, taken as none", lvl(0, "lowerLetter", "%1.", "", 1).replace('w:val="1"', `w:val="${"9".repeat(400)}"`), /^(0|a|b)\.$/],
    ["a text of a thousand placeholders", lvl(0, "decimal", "%1".repeat(1000), "", 123), /^(12[345]){85}1…$/],
    ["a bullet's long text", lvl(0, "bullet", "•".repeat(1000)), /^•{256}…$/],
  ])("bounds a label's length: %s", (_, level, shown) => {
    const counter = new WordNumbering(numbering(abstractNum(0, level), num(1, 0)), undefined);
    for (let paragraph = 0; paragraph < 3; paragraph++) expect(counter.next(p("1", 0))?.text).toMatch(shown);
  });

  it("gives the level's suffix and indent", () => {
    const counter = new WordNumbering(
      numbering(abstractNum(0, lvl(0, "decimal", "%1.", '<w:suff w:val="space"/><w:pPr><w:ind w:leftChars="200" w:left="420" w:hanging="420"/></w:pPr>')), num(1, 0)),
      undefined,
    );
    expect(counter.next(p("1", 0))).toEqual({
      text: "1.", suffix: "space", indent: { left: { value: 2, unit: "em" }, hanging: { value: 21, unit: "pt" } },
    });
  });
});

describe("indents", () => {
  it.each([
    [{ left: "720", hanging: "360" }, { left: { value: 36, unit: "pt" }, hanging: { value: 18, unit: "pt" } }],
    [{ start: "420", firstLine: "420", firstLineChars: "200" }, { left: { value: 21, unit: "pt" }, firstLine: { value: 2, unit: "em" } }],
    [{ left: "420", leftChars: "0" }, { left: { value: 21, unit: "pt" } }],
    [{ left: "x" }, {}],
  ])("%j", (attributes, indent) => {
    expect(readIndent(attributes)).toEqual(indent);
  });

  it("takes the paragraph's own indents over the level's, its first line replacing the hanging one", () => {
    const level = readIndent({ left: "720", hanging: "360" });
    expect(mergeIndent(level, readIndent({ firstLine: "240" }))).toEqual({ left: { value: 36, unit: "pt" }, firstLine: { value: 12, unit: "pt" } });
    expect(mergeIndent(level, readIndent({ left: "1440" }))).toEqual({ left: { value: 72, unit: "pt" }, hanging: { value: 18, unit: "pt" } });
  });
});
