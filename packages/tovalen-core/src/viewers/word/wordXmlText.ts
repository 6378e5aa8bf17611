// A Word part's XML read as text, enough for the numbering and the document's rewrite before
// the converter reads them: its tags in order (comments, CDATA sections and processing
// instructions stepped over), their attributes by local name, and a small element tree for the
// definition parts (numbering, styles). Names are compared by their local part, so a part that
// binds the WordprocessingML namespace to another prefix reads the same.

/** One tag of the text: `start` and `end` are its offsets, `[start, end)`. */
export interface TextTag {
  /** The local name: "p" for <w:p>. */
  name: string;
  /** The prefix: "w" for <w:p>, empty for a name without one. */
  prefix: string;
  closing: boolean;
  empty: boolean;
  /** Where its attributes are in the text: [attributesStart, attributesEnd). */
  attributesStart: number;
  attributesEnd: number;
  start: number;
  end: number;
}

const isNameEnd = (code: number) => code === 0x3e || code === 0x2f || code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;

/** Where the markup starting with `open` at `at` ends (just after `close`), or -1. */
function skipTo(text: string, at: number, close: string): number {
  const found = text.indexOf(close, at);
  return found < 0 ? -1 : found + close.length;
}

/**
 * The offset of the ">" that ends a tag whose attributes start at `from`: the first one outside
 * double-quoted values, or -1. The tag's characters are each read once.
 */
function tagEnd(text: string, from: number): number {
  let quoted = false;
  for (let at = from; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === 0x22) quoted = !quoted;
    else if (code === 0x3e && !quoted) return at;
  }
  return -1;
}

/**
 * Calls `visit` for each tag of `text` in order; `visit` answers false to stop. A tag ends at
 * the first ">" outside double-quoted attribute values, the quotes every writer of these parts
 * uses. Text left open at its end ends the walk.
 */
export function scanTags(text: string, visit: (tag: TextTag) => boolean | void): void {
  for (let at = text.indexOf("<"); at >= 0; ) {
    const next = text.charCodeAt(at + 1);
    if (next === 0x21 || next === 0x3f) {
      const close = next === 0x3f ? "?>" : text.startsWith("<!--", at) ? "-->" : text.startsWith("<![CDATA[", at) ? "]]>" : ">";
      const after = skipTo(text, at + 2, close);
      if (after < 0) return;
      at = text.indexOf("<", after);
      continue;
    }
    const closing = next === 0x2f;
    const nameStart = closing ? at + 2 : at + 1;
    let nameEnd = nameStart;
    while (nameEnd < text.length && !isNameEnd(text.charCodeAt(nameEnd))) nameEnd++;
    const end = tagEnd(text, nameEnd);
    if (end < 0) return;
    // The prefix's colon is looked for within the name only.
    let colon = nameEnd - 1;
    while (colon >= nameStart && text.charCodeAt(colon) !== 0x3a) colon--;
    const hasPrefix = colon >= nameStart;
    const empty = !closing && text.charCodeAt(end - 1) === 0x2f;
    const tag: TextTag = {
      name: text.slice(hasPrefix ? colon + 1 : nameStart, nameEnd),
      prefix: hasPrefix ? text.slice(nameStart, colon) : "",
      closing,
      empty,
      attributesStart: nameEnd,
      attributesEnd: empty ? end - 1 : end,
      start: at,
      end: end + 1,
    };
    if (visit(tag) === false) return;
    at = text.indexOf("<", end + 1);
  }
}

const ENTITIES: Record<string, string> = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };

/** The text with its character and entity references replaced; unknown ones stay as written. */
export function decodeXmlText(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, name: string) => {
    if (name.startsWith("#")) {
      const code = name[1] === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name] ?? whole;
  });
}

/** XML's white space: space, tab, line feed, carriage return. */
export const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;

/**
 * The attributes of a tag of `text` by local name ("val" for w:val), their values decoded. Read
 * left to right in one pass, each character once: a name runs to white space or "=", and a
 * name without "=" and a quoted value after it is passed over.
 */
export function readAttributes(text: string, tag: TextTag): Record<string, string> {
  const attributes: Record<string, string> = {};
  const end = tag.attributesEnd;
  let at = tag.attributesStart;
  while (at < end) {
    while (at < end && isSpace(text.charCodeAt(at))) at++;
    const nameStart = at;
    while (at < end && !isSpace(text.charCodeAt(at)) && text.charCodeAt(at) !== 0x3d) at++;
    const nameEnd = at;
    while (at < end && isSpace(text.charCodeAt(at))) at++;
    if (nameEnd === nameStart || text.charCodeAt(at) !== 0x3d) {
      // No name here, or a name with no "=": read on from the next character.
      if (at === nameStart) at++;
      continue;
    }
    at++;
    while (at < end && isSpace(text.charCodeAt(at))) at++;
    const quote = text[at];
    // A value without quotes is no value: what follows is read on as names.
    if (quote !== '"' && quote !== "'") continue;
    const closed = text.indexOf(quote, at + 1);
    // A value left open runs to the tag's end: nothing after it can be read.
    if (closed < 0 || closed >= end) break;
    const name = text.slice(nameStart, nameEnd);
    attributes[name.slice(name.indexOf(":") + 1)] = decodeXmlText(text.slice(at + 1, closed));
    at = closed + 1;
  }
  return attributes;
}

/** An element of a definition part: its local name, attributes by local name, child elements. */
export interface XmlItem {
  name: string;
  attributes: Record<string, string>;
  children: XmlItem[];
}

/** The part's elements as a tree under a root of no name; text content is not kept. */
export function readXmlItems(text: string): XmlItem {
  const root: XmlItem = { name: "", attributes: {}, children: [] };
  const open: XmlItem[] = [root];
  scanTags(text, (tag) => {
    if (tag.closing) {
      if (open.length > 1) open.pop();
      return;
    }
    const item: XmlItem = { name: tag.name, attributes: readAttributes(text, tag), children: [] };
    open[open.length - 1]!.children.push(item);
    if (!tag.empty) open.push(item);
  });
  return root;
}

/** The first child of `item` named `name`. */
export const child = (item: XmlItem | undefined, name: string): XmlItem | undefined => item?.children.find((c) => c.name === name);

/** The children of `item` named `name`. */
export const childrenNamed = (item: XmlItem | undefined, name: string): XmlItem[] => item?.children.filter((c) => c.name === name) ?? [];

/** The `val` attribute of the child named `name`. */
export const childValue = (item: XmlItem | undefined, name: string): string | undefined => child(item, name)?.attributes.val;

/** The local name of the text's first element: "document" for a main document part. */
export function rootName(text: string): string | undefined {
  let name: string | undefined;
  scanTags(text, (tag) => {
    name = tag.name;
    return false;
  });
  return name;
}
