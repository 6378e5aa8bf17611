// Word's list numbering, read from the numbering and style parts and counted as Word counts it,
// so that each numbered paragraph shows the label the document shows ("一、", "（一）", "1.1").
// A paragraph's numbering comes from its own properties or from its style (through the style's
// basedOn chain); numId 0 takes numbering away. A num names an abstract definition (possibly
// through a numbering style) and may override a level's start or the whole level. Counters
// belong to the abstract definition, so that a list goes on counting across other paragraphs,
// tables and other nums of the same definition. A num's start overrides restart a level once:
// at the num's first paragraph at a level it overrides (a nested list of its own num, as pandoc
// writes them, restarts its own level and leaves the outer list counting). A level overridden
// whole changes how the level looks, not where it counts from. Using a level restarts the deeper
// ones unless their lvlRestart says otherwise, and counts the levels above it that have not been
// used yet as used at their start (1 → 1.1.1 → 1.2 when the second level was skipped).
import { bulletText, formatListNumber, NUMBER_TEXT_LIMIT } from "./wordNumberFormat";
import { child, childrenNamed, childValue, readXmlItems, type XmlItem } from "./wordXmlText";

/** A length as the document gives it: points (from twentieths) or characters (em). */
export interface IndentLength {
  value: number;
  unit: "pt" | "em";
}

/** A paragraph's indents; the first line either hangs or is indented, not both. */
export interface Indent {
  left?: IndentLength;
  hanging?: IndentLength;
  firstLine?: IndentLength;
}

export interface ListLevel {
  start: number;
  numFmt: string;
  lvlText: string;
  /** lvlRestart: restarted when a level above this one-based level is used; 0 never. */
  restart?: number;
  isLgl: boolean;
  suffix: "tab" | "space" | "nothing";
  indent: Indent;
  /** The font the level's label is drawn in, which decides what a symbol font's bullet shows. */
  font?: string;
}

/** A numbered paragraph's label, what follows it, and the level's indent. */
export interface ListLabel {
  text: string;
  suffix: ListLevel["suffix"];
  indent: Indent;
}

/** What a paragraph says of its numbering: its own numPr and its style. */
export interface ParagraphNumbering {
  numId?: string;
  ilvl?: number;
  styleId?: string;
}

interface Abstract {
  levels: Map<number, ListLevel>;
  numStyleLink?: string;
}

interface Num {
  abstractId: string;
  /** startOverride by level. */
  starts: Map<number, number>;
  levels: Map<number, ListLevel>;
}

interface Style {
  basedOn?: string;
  numId?: string;
  ilvl?: number;
}

const MAX_LEVEL = 8;

/**
 * The longest label written: lvlText is not bounded by the format, and a text repeating "%1"
 * a thousand times over a long number would cost gigabytes over a document's paragraphs.
 */
const LABEL_LIMIT = NUMBER_TEXT_LIMIT;

/** A whole number; one too long to be counted exactly is taken as not given. */
function integer(value: string | undefined): number | undefined {
  if (value === undefined || !/^-?\d+$/.test(value.trim())) return undefined;
  const number = parseInt(value, 10);
  return Number.isSafeInteger(number) ? number : undefined;
}

function length(twentieths: string | undefined, hundredthsOfCharacter: string | undefined): IndentLength | undefined {
  const characters = integer(hundredthsOfCharacter);
  if (characters !== undefined && characters !== 0) return { value: characters / 100, unit: "em" };
  const points = integer(twentieths);
  return points === undefined ? undefined : { value: points / 20, unit: "pt" };
}

/** The indents of a w:ind element's attributes (left or start; Chars forms before twentieths). */
export function readIndent(attributes: Record<string, string> | undefined): Indent {
  if (!attributes) return {};
  const indent: Indent = {};
  const left = length(attributes.left ?? attributes.start, attributes.leftChars ?? attributes.startChars);
  const hanging = length(attributes.hanging, attributes.hangingChars);
  const firstLine = length(attributes.firstLine, attributes.firstLineChars);
  if (left) indent.left = left;
  if (hanging) indent.hanging = hanging;
  else if (firstLine) indent.firstLine = firstLine;
  return indent;
}

/** `over`'s indents in place of `under`'s; a first line given in either replaces the other's. */
export function mergeIndent(under: Indent, over: Indent): Indent {
  const merged: Indent = { ...under };
  if (over.left) merged.left = over.left;
  if (over.hanging || over.firstLine) {
    delete merged.hanging;
    delete merged.firstLine;
    if (over.hanging) merged.hanging = over.hanging;
    if (over.firstLine) merged.firstLine = over.firstLine;
  }
  return merged;
}

function readLevel(lvl: XmlItem): ListLevel {
  const suffix = childValue(lvl, "suff");
  const isLgl = child(lvl, "isLgl");
  return {
    start: integer(childValue(lvl, "start")) ?? 0,
    numFmt: childValue(lvl, "numFmt") ?? "decimal",
    lvlText: childValue(lvl, "lvlText") ?? "",
    restart: integer(childValue(lvl, "lvlRestart")),
    isLgl: isLgl !== undefined && !["0", "false", "off"].includes(isLgl.attributes.val ?? ""),
    suffix: suffix === "space" || suffix === "nothing" ? suffix : "tab",
    indent: readIndent(child(child(lvl, "pPr"), "ind")?.attributes),
    font: fontName(child(child(lvl, "rPr"), "rFonts")?.attributes),
  };
}

function fontName(attributes: Record<string, string> | undefined): string | undefined {
  return attributes?.ascii ?? attributes?.hAnsi;
}

function levelIndex(item: XmlItem): number | undefined {
  const index = integer(item.attributes.ilvl);
  return index !== undefined && index >= 0 && index <= MAX_LEVEL ? index : undefined;
}

/** The numbering definitions of one document and the counters of one pass through it. */
export class WordNumbering {
  private readonly abstracts = new Map<string, Abstract>();
  private readonly nums = new Map<string, Num>();
  private readonly styles = new Map<string, Style>();
  /** Each style a level links to (its pStyle), with that level. */
  private readonly styleLevels = new Map<string, { abstractId: string; ilvl: number }>();
  private readonly counters = new Map<string, (number | undefined)[]>();
  /** Nums whose start overrides have been applied. */
  private readonly numsRestarted = new Set<string>();

  /** From the text of the numbering part and of the style part (either may be missing). */
  constructor(numberingXml: string | undefined, stylesXml: string | undefined) {
    const numbering = numberingXml === undefined ? undefined : child(readXmlItems(numberingXml), "numbering");
    for (const item of childrenNamed(numbering, "abstractNum")) {
      const id = item.attributes.abstractNumId;
      if (id === undefined) continue;
      const levels = new Map<number, ListLevel>();
      for (const lvl of childrenNamed(item, "lvl")) {
        const index = levelIndex(lvl) ?? 0;
        if (!levels.has(index)) levels.set(index, readLevel(lvl));
        const style = childValue(lvl, "pStyle");
        if (style !== undefined && !this.styleLevels.has(style)) this.styleLevels.set(style, { abstractId: id, ilvl: index });
      }
      this.abstracts.set(id, { levels, numStyleLink: childValue(item, "numStyleLink") });
    }
    for (const item of childrenNamed(numbering, "num")) {
      const id = item.attributes.numId;
      const abstractId = childValue(item, "abstractNumId");
      if (id === undefined || abstractId === undefined) continue;
      const num: Num = { abstractId, starts: new Map(), levels: new Map() };
      for (const override of childrenNamed(item, "lvlOverride")) {
        const index = levelIndex(override);
        if (index === undefined) continue;
        const start = integer(childValue(override, "startOverride"));
        if (start !== undefined) num.starts.set(index, start);
        const lvl = child(override, "lvl");
        if (lvl) num.levels.set(index, readLevel(lvl));
      }
      this.nums.set(id, num);
    }
    const styles = stylesXml === undefined ? undefined : child(readXmlItems(stylesXml), "styles");
    for (const item of childrenNamed(styles, "style")) {
      const id = item.attributes.styleId;
      if (id === undefined) continue;
      const numPr = child(child(item, "pPr"), "numPr");
      this.styles.set(id, { basedOn: childValue(item, "basedOn"), numId: childValue(numPr, "numId"), ilvl: integer(childValue(numPr, "ilvl")) });
    }
  }

  /** The num and level a paragraph is numbered with, or null for a paragraph without numbering. */
  resolve({ numId, ilvl, styleId }: ParagraphNumbering): { numId: string; ilvl: number } | null {
    // Along the basedOn chain the nearest style giving each of numId and ilvl gives it.
    let styleNumId: string | undefined;
    let styleLevel: number | undefined;
    const seen = new Set<string>();
    for (let id = styleId; id !== undefined && !seen.has(id) && numId === undefined; id = this.styles.get(id)?.basedOn) {
      seen.add(id);
      const style = this.styles.get(id);
      styleLevel ??= style?.ilvl;
      if (style?.numId !== undefined) {
        styleNumId = style.numId;
        styleLevel ??= this.styleLevels.get(id)?.ilvl;
        break;
      }
    }
    // A style only a level links to numbers through the first num of that level's definition.
    const linked = styleId === undefined ? undefined : this.styleLevels.get(styleId);
    if (numId === undefined && styleNumId === undefined && linked) {
      for (const [id, num] of this.nums) {
        if (num.abstractId === linked.abstractId) {
          styleNumId = id;
          styleLevel = linked.ilvl;
          break;
        }
      }
    }
    const chosen = numId ?? styleNumId;
    if (chosen === undefined || chosen.trim() === "0" || !this.nums.has(chosen)) return null;
    const level = ilvl ?? (numId !== undefined ? undefined : styleLevel) ?? 0;
    return { numId: chosen, ilvl: Math.min(Math.max(level, 0), MAX_LEVEL) };
  }

  /** The abstract definition of a num, following a numbering style's link once or more. */
  private abstractOf(num: Num): { id: string; abstract: Abstract } | null {
    const seen = new Set<string>();
    for (let id = num.abstractId; !seen.has(id); ) {
      seen.add(id);
      const abstract = this.abstracts.get(id);
      if (!abstract) return null;
      const link = abstract.numStyleLink;
      const linkedNum = link === undefined ? undefined : this.nums.get(this.styles.get(link)?.numId ?? "");
      if (!linkedNum) return { id, abstract };
      id = linkedNum.abstractId;
    }
    return null;
  }

  /**
   * Counts the next paragraph of the document numbered by `paragraph` and answers its label,
   * or null when it has none. Paragraphs must be given in document order.
   */
  next(paragraph: ParagraphNumbering): ListLabel | null {
    const resolved = this.resolve(paragraph);
    if (!resolved) return null;
    const num = this.nums.get(resolved.numId)!;
    const found = this.abstractOf(num);
    if (!found) return null;
    const levelAt = (index: number) => num.levels.get(index) ?? found.abstract.levels.get(index);
    const level = levelAt(resolved.ilvl);
    if (!level) return null;
    const startAt = (index: number) => levelAt(index)?.start ?? 0;

    let counts = this.counters.get(found.id);
    if (!counts) this.counters.set(found.id, (counts = []));
    const override = num.starts.get(resolved.ilvl);
    if (override !== undefined && !this.numsRestarted.has(resolved.numId)) {
      this.numsRestarted.add(resolved.numId);
      counts[resolved.ilvl] = override;
    } else {
      const current = counts[resolved.ilvl];
      counts[resolved.ilvl] = current === undefined ? startAt(resolved.ilvl) : current + 1;
    }
    for (let above = 0; above < resolved.ilvl; above++) counts[above] ??= startAt(above);
    for (let deeper = resolved.ilvl + 1; deeper <= MAX_LEVEL; deeper++) {
      const restart = levelAt(deeper)?.restart ?? deeper;
      if (resolved.ilvl < restart) counts[deeper] = undefined;
    }

    const number = (index: number) =>
      formatListNumber(counts[index] ?? startAt(index), level.isLgl ? "decimal" : (levelAt(index)?.numFmt ?? "decimal"));
    const text = level.numFmt === "bullet" ? bulletText(bounded(level.lvlText), level.font) : bounded(level.lvlText, number);
    return { text, suffix: level.suffix, indent: level.indent };
  }
}

/**
 * `lvlText` with each placeholder %1 to %9 replaced by `number` of its level (0-based), if given,
 * cut at LABEL_LIMIT characters with "…" to show the cut. Nothing past the limit is formatted.
 */
function bounded(lvlText: string, number?: (index: number) => string): string {
  let text = "";
  for (let at = 0; at < lvlText.length && text.length <= LABEL_LIMIT; at++) {
    const digit = lvlText.charCodeAt(at + 1) - 0x30;
    if (number && lvlText[at] === "%" && digit >= 1 && digit <= 9) {
      text += number(digit - 1);
      at++;
    } else {
      text += lvlText[at];
    }
  }
  return text.length > LABEL_LIMIT ? `${text.slice(0, LABEL_LIMIT)}…` : text;
}
