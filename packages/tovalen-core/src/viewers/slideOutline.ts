// The text outline of a presentation: its slide parts in slide-number order and, in each, the
// text runs read with a plain scan instead of an XML parser. Only the slide parts are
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
 * The text of one run whose content begins at `from`, or null when a tag other than a CDATA
 * section comes before its "</a:t>": character data with references decoded, CDATA sections as
 * they stand (writers put text in them, "<![CDATA[R&D]]>" reads "R&D"). `end` is where the scan stopped.
 */
function runText(xml: string, from: number): { text: string | null; end: number } {
  let text = "";
  let at = from;
  for (;;) {
    const tag = xml.indexOf("<", at);
    if (tag < 0) return { text: null, end: xml.length };
    text += decodeXmlReferences(xml.slice(at, tag));
    if (xml.startsWith(CDATA_OPEN, tag)) {
      const close = xml.indexOf(CDATA_CLOSE, tag + CDATA_OPEN.length);
      if (close < 0) return { text: null, end: xml.length };
      text += xml.slice(tag + CDATA_OPEN.length, close);
      at = close + CDATA_CLOSE.length;
    } else {
      return { text: xml.startsWith(RUN_CLOSE, tag) ? text : null, end: tag };
    }
  }
}

const RUN_OPEN = "<a:t>";
const RUN_CLOSE = "</a:t>";
const CDATA_OPEN = "<![CDATA[";
const CDATA_CLOSE = "]]>";

/**
 * The text of one slide's XML: the content of each "<a:t>" up to its "</a:t>" when only
 * character data and CDATA sections come between, in document order, joined with one space and
 * trimmed. The scan reads each character a bounded number of times, whatever the slide holds.
 */
export function slideText(xml: string): string {
  const runs: string[] = [];
  for (let open = xml.indexOf(RUN_OPEN); open >= 0; ) {
    const { text, end } = runText(xml, open + RUN_OPEN.length);
    if (text !== null) runs.push(text);
    open = xml.indexOf(RUN_OPEN, end);
  }
  return runs.join(" ").trim();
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
