// The main document's XML rewritten before the converter reads it, for what the converter would
// show wrongly or not at all:
// - A numbered paragraph gets its label (wordNumbering) as a run of a run style of our own at
//   its start, after a bookmark that carries the paragraph's indent, and numId 0 in place of its
//   numbering, so that the converter makes no list of it (the browser would number that list
//   1, 2, 3 on top). wordLabelHtml turns the two into the label and the indent in the HTML.
// - A chart, a SmartArt diagram or an embedded object, which the converter leaves out without a
//   trace, becomes a run of another run style of ours holding what was there.
// What the converter skips (the first choice of alternate content) is neither counted nor
// changed. A paragraph whose mark is deleted under tracked changes is joined to the next one,
// by the converter as by Word: the joined paragraph is the first one and shows its label alone,
// the next paragraph's numbering is neither shown nor counted.
import { mergeIndent, readIndent, type Indent, type IndentLength, type WordNumbering } from "./wordNumbering";
import { readAttributes, scanTags, type TextTag } from "./wordXmlText";

/** The run style of a label, and the bookmark name's start that carries its paragraph's indent. */
export const LABEL_STYLE = "TovalenListLabel";
export const INDENT_BOOKMARK = "tovalen-list";
/** The run style of a placeholder for an object left out. */
export const LEFT_OUT_STYLE = "TovalenLeftOut";

export const LEFT_OUT_TEXTS = { chart: "图表", diagram: "SmartArt 图形", object: "嵌入对象" } as const;

/** What a drawing's graphic data holds, by the end of its type's address. */
function drawingKind(uri: string | undefined): keyof typeof LEFT_OUT_TEXTS | null {
  if (uri === undefined) return null;
  if (/\/chart(ex)?$/.test(uri)) return "chart";
  if (/\/diagram$/.test(uri)) return "diagram";
  return null;
}

interface Paragraph {
  prefix: string;
  /** The paragraph's properties element, once seen: its start tag and where it ends. */
  properties?: { tag: TextTag; end?: number };
  numPr?: { start: number; end?: number };
  styleId?: string;
  numId?: string;
  ilvl?: number;
  indent: Indent;
  done: boolean;
  /** Its mark is deleted (w:del in its own properties' run properties). */
  markDeleted?: boolean;
}

interface Edit {
  start: number;
  end: number;
  text: string;
}

const MAX_LENGTH = { pt: 999, em: 99 };

function css({ value, unit }: IndentLength): string {
  const bounded = Math.max(-MAX_LENGTH[unit], Math.min(MAX_LENGTH[unit], value));
  return `${Math.round(bounded * 100) / 100}${unit}`;
}

/**
 * How a label is laid out: the bookmark name for its paragraph (the left indent, the first
 * line's indent, negative when it hangs, and the label's least width, each a CSS length) and
 * the label's text with what follows it. A label followed by a tab reaches to the hanging
 * indent, as the tab does in Word, or is followed by a tab character where nothing hangs; one
 * followed by a space gets the space.
 */
export function labelLayout(text: string, indent: Indent, suffix: "tab" | "space" | "nothing"): { bookmark: string; text: string } {
  const zero: IndentLength = { value: 0, unit: "pt" };
  const left = indent.left && indent.left.value > 0 ? indent.left : zero;
  let first = indent.hanging ? { ...indent.hanging, value: -indent.hanging.value } : (indent.firstLine ?? zero);
  // A first line hanging past the column's edge starts at the edge.
  if (first.value < 0 && first.unit === left.unit && -first.value > left.value) first = { ...first, value: -left.value };
  if (first.value < 0 && left === zero) first = zero;
  const hangs = suffix === "tab" && first.value < 0;
  const width = hangs ? { ...first, value: -first.value } : zero;
  const after = suffix === "space" ? " " : suffix === "tab" && !hangs ? "\t" : "";
  return { bookmark: `${INDENT_BOOKMARK}_${css(left)}_${css(first)}_${css(width)}`, text: text + after };
}

const escapeText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function styledRun(w: string, style: string, text: string): string {
  return `<${w}r><${w}rPr><${w}rStyle ${w}val="${style}"/></${w}rPr><${w}t xml:space="preserve">${escapeText(text)}</${w}t></${w}r>`;
}

/**
 * The document part's text with labels, indents and placeholders as above. `numbering` counts
 * the paragraphs; it is used for one pass over one document.
 */
export function markDocument(xml: string, numbering: WordNumbering): string {
  const edits: Edit[] = [];
  const open: TextTag[] = [];
  const paragraphs: Paragraph[] = [];
  const drawings: { tag: TextTag; uri?: string }[] = [];
  let skipped = 0;
  // The paragraph read next is joined to the one before, whose mark is deleted.
  let joined = false;

  const w = (prefix: string) => (prefix === "" ? "" : `${prefix}:`);
  const parentName = () => open[open.length - 1]?.name;
  // Whether the element `depth` levels up is the paragraph's own properties, not those a
  // tracked change kept (pPrChange holds a pPr of its own).
  const ownProperties = (paragraph: Paragraph, depth: number) =>
    paragraph.properties !== undefined && open[open.length - depth] === paragraph.properties.tag;

  /** Counts the paragraph and writes its label at `at`, once its properties are known. */
  const label = (paragraph: Paragraph, at: number) => {
    if (paragraph.done) return;
    paragraph.done = true;
    if (skipped > 0) return;
    const numbered = { numId: paragraph.numId, ilvl: paragraph.ilvl, styleId: paragraph.styleId };
    const joinedToPrevious = joined;
    joined = false;
    const found = joinedToPrevious ? null : numbering.next(numbered);
    if (joinedToPrevious ? numbering.resolve(numbered) === null : found === null) return;
    const p = w(paragraph.prefix);
    const none = `<${p}numPr><${p}ilvl ${p}val="0"/><${p}numId ${p}val="0"/></${p}numPr>`;
    const properties = paragraph.properties;
    if (paragraph.numPr?.end !== undefined) {
      edits.push({ start: paragraph.numPr.start, end: paragraph.numPr.end, text: none });
    } else if (properties?.tag.empty) {
      edits.push({ start: properties.tag.start, end: properties.tag.end, text: `<${p}pPr>${none}</${p}pPr>` });
    } else if (properties) {
      edits.push({ start: properties.tag.end, end: properties.tag.end, text: none });
    } else {
      edits.push({ start: at, end: at, text: `<${p}pPr>${none}</${p}pPr>` });
    }
    if (found === null || found.text === "") return;
    const layout = labelLayout(found.text, mergeIndent(found.indent, paragraph.indent), found.suffix);
    edits.push({
      start: at,
      end: at,
      text: `<${p}bookmarkStart ${p}id="0" ${p}name="${layout.bookmark}"/>${styledRun(p, LABEL_STYLE, layout.text)}`,
    });
  };

  const leaveOut = (start: number, end: number, prefix: string, kind: keyof typeof LEFT_OUT_TEXTS) => {
    // Whatever was changed inside the object goes with it.
    while (edits.length > 0 && edits[edits.length - 1]!.start >= start) edits.pop();
    edits.push({ start, end, text: styledRun(w(prefix), LEFT_OUT_STYLE, LEFT_OUT_TEXTS[kind]) });
  };

  scanTags(xml, (tag) => {
    const paragraph = paragraphs[paragraphs.length - 1];
    if (tag.closing) {
      const opened = open.pop();
      if (opened === undefined) return;
      if (opened.name === "Choice") skipped--;
      if (opened.name === "p" && paragraph) {
        label(paragraph, tag.start);
        paragraphs.pop();
        if (paragraph.markDeleted && skipped === 0) joined = true;
      } else if (opened.name === "pPr" && paragraph?.properties?.tag === opened) {
        paragraph.properties.end = tag.end;
        label(paragraph, tag.end);
      } else if (opened.name === "numPr" && paragraph?.numPr && paragraph.numPr.end === undefined && ownProperties(paragraph, 1)) {
        paragraph.numPr.end = tag.end;
      } else if (opened.name === "drawing") {
        const drawing = drawings.pop();
        const kind = drawingKind(drawing?.uri);
        if (drawing && kind && skipped === 0) leaveOut(drawing.tag.start, tag.end, opened.prefix, kind);
      } else if (opened.name === "object" && skipped === 0 && opened.prefix === paragraph?.prefix) {
        leaveOut(opened.start, tag.end, opened.prefix, "object");
      }
      return;
    }

    const parent = parentName();
    if (paragraph && !paragraph.done && parent === "p") {
      if (tag.name === "pPr" && !paragraph.properties) {
        paragraph.properties = { tag };
        if (tag.empty) label(paragraph, tag.end);
      } else {
        label(paragraph, tag.start);
      }
    }
    if (paragraph && !paragraph.done && ownProperties(paragraph, 1)) {
      if (tag.name === "pStyle") paragraph.styleId = readAttributes(xml, tag).val;
      else if (tag.name === "ind") paragraph.indent = readIndent(readAttributes(xml, tag));
      else if (tag.name === "numPr" && !paragraph.numPr) paragraph.numPr = { start: tag.start, end: tag.empty ? tag.end : undefined };
    }
    if (paragraph && !paragraph.done && parent === "numPr" && ownProperties(paragraph, 2)) {
      const value = readAttributes(xml, tag).val;
      if (tag.name === "numId") paragraph.numId = value;
      else if (tag.name === "ilvl" && value !== undefined && /^\d+$/.test(value)) paragraph.ilvl = parseInt(value, 10);
    }
    if (paragraph && !paragraph.done && tag.name === "del" && parent === "rPr" && ownProperties(paragraph, 2)) paragraph.markDeleted = true;
    if (tag.name === "graphicData" && drawings.length > 0) drawings[drawings.length - 1]!.uri = readAttributes(xml, tag).uri;

    if (tag.empty) return;
    open.push(tag);
    if (tag.name === "Choice") skipped++;
    else if (tag.name === "p") paragraphs.push({ prefix: tag.prefix, indent: {}, done: false });
    else if (tag.name === "drawing") drawings.push({ tag });
  });

  if (edits.length === 0) return xml;
  edits.sort((a, b) => a.start - b.start);
  const pieces: string[] = [];
  let at = 0;
  for (const edit of edits) {
    if (edit.start < at) continue;
    pieces.push(xml.slice(at, edit.start), edit.text);
    at = edit.end;
  }
  pieces.push(xml.slice(at));
  return pieces.join("");
}
