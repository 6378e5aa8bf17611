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
  /** The raw text between the name and the tag's end, its attributes. */
  attributes: string;
  start: number;
  end: number;
}

// A markup declaration or instruction, else a tag: its slash, its qualified name, its
// attributes (quoted values may hold ">") and its closing slash.
const TOKEN = /<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<[?!][\s\S]*?>|<(\/?)([^\s/>!?]+)((?:[^>"']|"[^"]*"|'[^']*')*?)(\/?)>/g;

/** Calls `visit` for each tag of `text` in order; `visit` answers false to stop. */
export function scanTags(text: string, visit: (tag: TextTag) => boolean | void): void {
  const pattern = new RegExp(TOKEN);
  for (let match = pattern.exec(text); match !== null; match = pattern.exec(text)) {
    const qualified = match[2];
    if (qualified === undefined) continue;
    const tag: TextTag = {
      name: qualified.slice(qualified.indexOf(":") + 1),
      prefix: qualified.slice(0, Math.max(0, qualified.indexOf(":"))),
      closing: match[1] === "/",
      empty: match[4] === "/",
      attributes: match[3] ?? "",
      start: match.index,
      end: match.index + match[0].length,
    };
    if (visit(tag) === false) return;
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

const ATTRIBUTE = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

/** The tag's attributes by local name ("val" for w:val), their values decoded. */
export function readAttributes(raw: string): Record<string, string> {
  const attributes: Record<string, string> = {};
  for (const match of raw.matchAll(ATTRIBUTE)) {
    const name = match[1]!;
    attributes[name.slice(name.indexOf(":") + 1)] = decodeXmlText(match[2] ?? match[3] ?? "");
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
    const item: XmlItem = { name: tag.name, attributes: readAttributes(tag.attributes), children: [] };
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
