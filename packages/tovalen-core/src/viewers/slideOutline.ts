// The text outline of a presentation: its slide parts in slide-number order and, in each, the
// text runs read with a pattern match instead of an XML parser. Only the slide parts are
// inflated, one at a time under a running bound on their total; pictures and every other part
// of the package are never read, so a package of gigabyte pictures costs nothing of them.
import { CHECK_LIMIT } from "./zip/archiveListing";
import { readZipDirectory } from "./zip/centralDirectory";
import { checkEntries } from "./zip/inflateCheck";
import { mib, PackageTooLargeError } from "./zip/officePackage";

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

/** The slides in order, labelled by position; a slide without text says so. */
export function outlineSlides(texts: readonly string[]): OutlineSlide[] {
  return texts.map((text, i) => ({ label: `第 ${i + 1} 页`, text: text || "（无文字内容）" }));
}

/**
 * The outline of the package in `bytes`, or null once `isCurrent` answers false. Rejects with
 * ZipFormatError for a damaged package or slide, and PackageTooLargeError when the slides
 * inflate to more than `limit` bytes together.
 */
export async function readSlideOutline(
  bytes: Uint8Array,
  isCurrent: () => boolean,
  limit: number = CHECK_LIMIT,
): Promise<OutlineSlide[] | null> {
  const byName = new Map(readZipDirectory(bytes).map((entry) => [entry.name, entry]));
  const slides = slidePartNames([...byName.keys()]).map((name) => byName.get(name)!);
  const decoder = new TextDecoder("utf-8");
  const texts: string[] = [];
  const check = await checkEntries(bytes, slides, {
    limit,
    isCurrent,
    onEntry: (_, xml) => texts.push(slideText(decoder.decode(xml))),
  });
  if (check.state === "superseded") return null;
  if (check.state === "stopped") {
    throw new PackageTooLargeError(`幻灯片解压时总量超过 ${mib(limit)}（在条目 ${check.entry} 处）`);
  }
  return outlineSlides(texts);
}
