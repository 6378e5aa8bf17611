// Simple fields (w:fldSimple: a date, a page number, a document property) hold their result as
// the runs Word last computed, which Word shows; the converter does not read the element and
// drops the runs with it. Taking the element away and keeping its runs shows the result as the
// document stores it, as a field written as begin, code and end marks is already shown.
import { scanTags } from "./wordXmlText";

/** `xml` (a part the converter reads as text) with each simple field replaced by its result. */
export function withSimpleFieldResults(xml: string): string {
  if (!xml.includes("fldSimple")) return xml;
  const kept: string[] = [];
  let from = 0;
  scanTags(xml, (tag) => {
    if (tag.name !== "fldSimple") return;
    kept.push(xml.slice(from, tag.start));
    from = tag.end;
  });
  if (from === 0) return xml;
  kept.push(xml.slice(from));
  return kept.join("");
}
