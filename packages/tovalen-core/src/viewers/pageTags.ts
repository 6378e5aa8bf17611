// What laying a page out costs beyond its bytes: the web view spends its time and memory per
// element, and per picture element a request as well, whatever the picture's size. A page of
// 2.7 MB can hold 120,000 pictures of one pixel, each under its own address, and hold the
// window's thread for minutes. The frame shares that thread with the window, so a page is
// measured before the frame is given it.

/** The most elements a framed page may open: laid out, some 1.5 s and 400 MB of the web view. */
export const PAGE_MOST_ELEMENTS = 50_000;
/** The most picture elements a framed page may hold; the window serves one preview 1,000 pictures. */
export const PAGE_MOST_PICTURES = 5_000;

const LT = 0x3c;

const isLetter = (byte: number) => (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a);
const lower = (byte: number) => (byte >= 0x41 && byte <= 0x5a ? byte + 0x20 : byte);
/** A byte that ends a tag's name: white space, "/" or ">". */
const endsName = (byte: number | undefined) =>
  byte === undefined || byte === 0x20 || byte === 0x09 || byte === 0x0a || byte === 0x0d || byte === 0x0c || byte === 0x2f || byte === 0x3e;

/** A page's text as the web view reads it: bytes, or the code units of a page in UTF-16. */
type Units = Uint8Array | Uint16Array;

function nameIs(units: Units, at: number, name: string): boolean {
  for (let i = 0; i < name.length; i++) if (lower(units[at + i] ?? 0) !== name.charCodeAt(i)) return false;
  return endsName(units[at + name.length]);
}

/**
 * The units the page's markup is written in. A page that begins with a UTF-16 byte-order mark
 * is read as UTF-16 by the web view (a charset declared in the page cannot ask for it): there
 * "<" and a letter are two bytes each, and counting bytes found no tag at all.
 */
function pageUnits(bytes: Uint8Array): Units {
  const little = bytes[0] === 0xff && bytes[1] === 0xfe;
  if (!little && !(bytes[0] === 0xfe && bytes[1] === 0xff)) return bytes;
  const units = new Uint16Array(Math.floor(bytes.length / 2) - 1);
  for (let i = 0, at = 2; i < units.length; i++, at += 2) {
    units[i] = little ? bytes[at]! | (bytes[at + 1]! << 8) : (bytes[at]! << 8) | bytes[at + 1]!;
  }
  return units;
}

export interface PageTags {
  /** Start tags: "<" and a letter, as the markup opens an element. */
  elements: number;
  /** Start tags of pictures: img, and image in SVG. */
  pictures: number;
}

/**
 * Counts the start tags in a page, in the units of its encoding. Text that merely looks like a tag (in a comment or a
 * script) is counted too: the count errs towards the text view, never towards the frame.
 */
export function pageTags(bytes: Uint8Array): PageTags {
  const units = pageUnits(bytes);
  let elements = 0;
  let pictures = 0;
  for (let at = units.indexOf(LT); at >= 0; at = units.indexOf(LT, at + 1)) {
    if (!isLetter(units[at + 1] ?? 0)) continue;
    elements++;
    if (nameIs(units, at + 1, "img") || nameIs(units, at + 1, "image")) pictures++;
  }
  return { elements, pictures };
}
