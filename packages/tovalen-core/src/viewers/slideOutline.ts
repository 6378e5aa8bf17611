// The text outline of a presentation: its slide parts in slide-number order and, in each, the
// text runs read with a pattern match instead of an XML parser.

export interface OutlineSlide {
  label: string;
  text: string;
}

const SLIDE_PART = /^ppt\/slides\/slide(\d+)\.xml$/;
const NAMED: Readonly<Record<string, string>> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

/** The five XML entities and numeric references as the characters they stand for; others stay. */
export function decodeXmlReferences(text: string): string {
  return text.replace(/&(?:#[xX]([0-9a-fA-F]+)|#([0-9]+)|(amp|lt|gt|quot|apos));/g, (whole, hex?: string, dec?: string, name?: string) => {
    if (name !== undefined) return NAMED[name]!;
    const code = hex !== undefined ? parseInt(hex, 16) : Number(dec);
    const valid = code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return valid ? String.fromCodePoint(code) : whole;
  });
}

/** The slide part names of a package, by the number in the name; equal numbers keep their order. */
export function slidePartNames(names: readonly string[]): string[] {
  return names
    .map((name, order) => ({ name, order, match: SLIDE_PART.exec(name) }))
    .filter((entry) => entry.match !== null)
    .sort((a, b) => Number(a.match![1]) - Number(b.match![1]) || a.order - b.order)
    .map((entry) => entry.name);
}

/**
 * The text of one slide's XML: the characters after each "<a:t>" up to the next "<" when that
 * begins "</a:t>", in document order, joined with one space and trimmed, references decoded.
 */
export function slideText(xml: string): string {
  const runs: string[] = [];
  for (const match of xml.matchAll(/<a:t>([^<]*)(?=<\/a:t>)/g)) runs.push(match[1]!);
  return decodeXmlReferences(runs.join(" ").trim());
}

export function outlineSlides(parts: Readonly<Record<string, Uint8Array>>): OutlineSlide[] {
  const decoder = new TextDecoder("utf-8");
  return slidePartNames(Object.keys(parts)).map((name, i) => ({
    label: `第 ${i + 1} 页`,
    text: slideText(decoder.decode(parts[name])) || "（无文字内容）",
  }));
}
