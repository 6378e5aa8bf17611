// Some writers name a styles part in a workbook's content types without storing it. SheetJS
// then refuses the whole workbook ("Cannot find file xl/styles.xml in zip"), where Excel and
// the console read the cells. Such a workbook is read with an empty styles part added: the
// cells keep their values and take the default number format.
import { appendStoredEntry } from "../zip/appendEntry";
import { packagePart } from "../zip/packagePart";

const STYLES_TYPES = new Set(["application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml", "application/vnd.ms-excel.styles"]);
const EMPTY_STYLES = new TextEncoder().encode(
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>',
);
const MISSING_PART = /^Cannot find file (.+) in zip$/;

function attribute(tag: string, name: string): string | undefined {
  return new RegExp(`\\s${name}\\s*=\\s*("([^"]*)"|'([^']*)')`).exec(tag)?.slice(2).find((value) => value !== undefined);
}

/** The styles parts the package's content types name, without the leading "/", in lower case. */
function namedStylesParts(data: Uint8Array): string[] {
  const types = packagePart(data, "[Content_Types].xml");
  if (types === null) return [];
  const parts: string[] = [];
  for (const [tag] of new TextDecoder().decode(types).matchAll(/<Override\b[^>]*>/g)) {
    const type = attribute(tag, "ContentType");
    const part = attribute(tag, "PartName");
    if (type !== undefined && part !== undefined && STYLES_TYPES.has(type)) parts.push(part.replace(/^\//, "").toLowerCase());
  }
  return parts;
}

/**
 * The package with an empty styles part added when `failure` is SheetJS's refusal of a styles
 * part that the content types name and the package lacks; otherwise null.
 */
export function withMissingStyles(data: Uint8Array, failure: unknown): Uint8Array | null {
  const missing = failure instanceof Error ? MISSING_PART.exec(failure.message)?.[1] : undefined;
  if (missing === undefined || !namedStylesParts(data).includes(missing.toLowerCase())) return null;
  return appendStoredEntry(data, missing, EMPTY_STYLES);
}
