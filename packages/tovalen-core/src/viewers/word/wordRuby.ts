// Ruby, a reading set in small type over its base text ("张伟" read "zhāng wěi"). The converter
// knows no ruby element and leaves it out whole, base text included: "姓名注音：张伟" was shown as
// "姓名注音：". Once a part has been read into the converter's element tree, each ruby becomes
// two runs of run styles of our own, its base and its reading, which the style map of the
// conversion turns into <ruby> and <rt>.
/// <reference path="./mammothXml.d.ts" />
import converterXml, { type XmlElement, type XmlNode } from "mammoth/lib/xml/index.js";

const BASE_STYLE = "tovalen-ruby-base";
const READING_STYLE = "tovalen-ruby-reading";

/**
 * The conversion's own style map lines for the two runs: consecutive rubies share one <ruby>
 * element, each base followed by its reading.
 */
export const RUBY_STYLE_MAP = [`r.${BASE_STYLE} => ruby`, `r.${READING_STYLE} => ruby > rt:fresh`];

const isElement = (node: XmlNode): node is XmlElement => node.type === "element";

function styledRun(style: string, children: XmlNode[]): XmlElement {
  const properties = new converterXml.Element("w:rPr", {}, [new converterXml.Element("w:rStyle", { "w:val": style })]);
  return new converterXml.Element("w:r", {}, [properties, ...children]);
}

function rubyRuns(ruby: XmlElement): XmlElement[] {
  const part = (name: string) => ruby.children.find((child) => isElement(child) && child.name === name)?.children ?? [];
  return [styledRun(BASE_STYLE, part("w:rubyBase")), styledRun(READING_STYLE, part("w:rt"))];
}

/** Replaces every w:ruby of the tree, in place, by its base and reading runs. */
export function rubyAsRuns(root: XmlElement): XmlElement {
  // The reader answers a part it cannot parse with an error in place of the tree.
  if (!Array.isArray(root.children)) return root;
  const pending: XmlElement[] = [root];
  for (let element = pending.pop(); element !== undefined; element = pending.pop()) {
    if (element.children.some((child) => isElement(child) && child.name === "w:ruby")) {
      element.children = element.children.flatMap((child) => (isElement(child) && child.name === "w:ruby" ? rubyRuns(child) : [child]));
    }
    for (const child of element.children) if (isElement(child)) pending.push(child);
  }
  return root;
}

// Every part the converter reads goes through this reader; a part that never names a ruby is
// left as read.
const readString = converterXml.readString;
converterXml.readString = (text, namespaces) => {
  const read = readString(text, namespaces);
  return text.includes("ruby") ? read.then(rubyAsRuns) : read;
};
