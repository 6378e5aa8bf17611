// A Word part's text without the markup the converter never reads. A document saved by a word
// processor repeats every run's formatting in full (fonts for four scripts, colour, language,
// sizes for complex scripts, spacing), and the converter builds an object for each element and
// attribute it parses: some 40 bytes of memory for each byte of the part, of which most goes to
// properties it then ignores. Removing them first roughly halves both the part and the
// conversion's memory and time, and leaves the converted HTML as it was.

import { isSpace, scanTags } from "./wordXmlText";

const WORD_NAMESPACES = [
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"',
  'xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"',
];

/**
 * Empty elements of WordprocessingML that the converter reads nowhere: run and paragraph
 * properties of layout, language and complex scripts, and cell shading. Each is empty by the
 * schema; one written with content is kept.
 */
const UNREAD = new Set([
  "adjustRightInd", "autoSpaceDE", "autoSpaceDN", "bCs", "bidi", "cnfStyle", "color", "contextualSpacing", "cs", "dstrike",
  "eastAsianLayout", "em", "emboss", "iCs", "imprint", "keepLines", "keepNext", "kern", "kinsoku", "lang", "mirrorIndents",
  "noProof", "outline", "outlineLvl", "overflowPunct", "pageBreakBefore", "position", "rtl", "shadow", "shd", "snapToGrid",
  "spacing", "specVanish", "suppressAutoHyphens", "suppressLineNumbers", "szCs", "textAlignment", "topLinePunct", "w",
  "webHidden", "widowControl", "wordWrap",
]);

/** Attributes the converter reads on no element: revision session ids and paragraph ids. */
const UNREAD_ATTRIBUTE = /(?:w:rsid[A-Za-z]*|w14:paraId|w14:textId)\s*=\s*"[^"]*"/g;

/**
 * A tag's attribute text without the unread attributes and the white space before each. The
 * white space is walked back over by hand: a pattern that starts with it would try every
 * character of a long run of spaces as a start, each time to the run's end.
 */
function withoutUnreadAttributes(attributes: string): string {
  const kept: string[] = [];
  let from = 0;
  for (const match of attributes.matchAll(UNREAD_ATTRIBUTE)) {
    let start = match.index;
    if (start === 0 || !isSpace(attributes.charCodeAt(start - 1))) continue;
    while (start > from && isSpace(attributes.charCodeAt(start - 1))) start--;
    kept.push(attributes.slice(from, start));
    from = match.index + match[0].length;
  }
  kept.push(attributes.slice(from));
  return kept.join("");
}
/** Of a run's fonts the converter reads only the one for Latin text. */
const ASCII_FONT = /\sw:ascii\s*=\s*"[^"]*"/;

/**
 * `text` (a main document, footnotes, endnotes or comments part) without the markup the
 * converter does not read. A part that binds WordprocessingML to a prefix other than "w" is
 * left as it is.
 */
export function withoutUnreadMarkup(text: string): string {
  const head = text.slice(0, text.indexOf(">", text.indexOf("<w:")) + 1);
  if (!WORD_NAMESPACES.some((declaration) => head.includes(declaration))) return text;
  const kept: string[] = [];
  let from = 0;
  scanTags(text, (tag) => {
    if (tag.closing || tag.prefix !== "w") return;
    const attributes = text.slice(tag.attributesStart, tag.attributesEnd);
    if (tag.empty && UNREAD.has(tag.name)) {
      kept.push(text.slice(from, tag.start));
      from = tag.end;
    } else if (tag.empty && tag.name === "rFonts") {
      kept.push(text.slice(from, tag.start), `<w:rFonts${ASCII_FONT.exec(attributes)?.[0] ?? ""}/>`);
      from = tag.end;
    } else if (attributes.includes("rsid") || attributes.includes("14:")) {
      const close = tag.empty ? "/>" : ">";
      kept.push(text.slice(from, tag.start), `<w:${tag.name}${withoutUnreadAttributes(attributes)}${close}`);
      from = tag.end;
    }
  });
  kept.push(text.slice(from));
  return kept.join("");
}
