// A workbook part's cell texts cut before the reader takes them in. The reader decodes a part
// whole and keeps every text several times over while it reads: 64 cells of a million characters
// in a workbook of 128 KB took the page past its memory limit, though only the first 32,767
// characters of each are shown. A part is read here as a stream of bytes and written out again
// with each text past that many characters cut there; a cut text ends in CUT_MARK and the number
// of its cut, under which its whole length is recorded. Shared texts can also be emptied, or
// replaced by their own number to learn which of them the shown cells use.
//
// The texts are those the reader gives cells: in the shared-text part each `si` (its `t`
// elements, phonetic runs left out); in a sheet part each cell's inline text (`is`) and the value
// of a cell of a formula's text (`<c t="str">`). Characters are counted as the reader counts
// them: an entity or a `_xHHHH_` escape is one, a carriage return and line feed is one, a
// character past U+FFFF is two (a cut never splits them). Everything else is copied as it stands.

/** Characters of a cell's text shown at most: Excel's own limit for a cell. */
export const MAX_CELL_CHARS = 32_767;

/** What ends the kept characters of a cut text, before the number of its cut. */
export const CUT_MARK = "\uffff";

/** What becomes of one shared text: kept (cut if long), emptied, or replaced by its number. */
export type TextFate = "keep" | "empty" | "number";

const LT = 0x3c;
const GT = 0x3e;
const AMP = 0x26;
const SEMICOLON = 0x3b;
const SLASH = 0x2f;
const COLON = 0x3a;
const CR = 0x0d;
const LF = 0x0a;
const UNDERSCORE = 0x5f;
const BRACKET = 0x5d;
// Bytes of a tag looked at for its name and attributes; the rest is copied unread.
const TAG_BYTES = 1024;
// The longest entity taken as one character ("&#x" and hex digits).
const ENTITY_BYTES = 40;

const enum State {
  Text,
  Tag,
  Comment,
  CData,
  Instruction,
}

interface Group {
  /** The element the text is (`si`, `is` or `v`, see `nameCode`), and how deep in itself. */
  name: number;
  depth: number;
  fate: TextFate;
  /** Its number among the part's shared texts. */
  number: number;
  /** Characters counted so far, and the number of its cut once cut (else -1). */
  count: number;
  cut: number;
  numbered: boolean;
}

const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const MARK_BYTES = new TextEncoder().encode(CUT_MARK);

/** Whether `c` may stand in an element's name. */
export function nameByte(c: number): boolean {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || (c >= 0x30 && c <= 0x39) || c === COLON || c === 0x5f || c === 0x2d || c === 0x2e;
}

function hexByte(c: number): boolean {
  return (c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66) || (c >= 0x41 && c <= 0x46);
}

// Bytes below 0x80 that may begin more than a character of one byte, or end the characters.
const SPECIAL = new Uint8Array(128);
for (const b of [LT, AMP, UNDERSCORE, CR, BRACKET]) SPECIAL[b] = 1;

const isSpace = (c: number | undefined) => c === 0x20 || c === 0x09 || c === LF || c === CR;

/** Whether the attribute `t` among a tag's attributes (from `at` to `length`) is "str". */
function isFormulaText(tag: Uint8Array, at: number, length: number): boolean {
  let quote = 0;
  for (let i = at; i < length; i++) {
    const c = tag[i]!;
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 0x22 || c === 0x27) quote = c;
    else if (c === 0x74 && isSpace(tag[i - 1])) {
      let j = i + 1;
      while (isSpace(tag[j])) j++;
      if (tag[j] !== 0x3d) continue;
      j++;
      while (isSpace(tag[j])) j++;
      const open = tag[j];
      if (open !== 0x22 && open !== 0x27) continue;
      return j + 4 < length && tag[j + 1] === 0x73 && tag[j + 2] === 0x74 && tag[j + 3] === 0x72 && tag[j + 4] === open;
    }
  }
  return false;
}

/** A local name of up to three letters as a number (its bytes), -1 for a longer one: every name followed here is that short. */
function nameCode(tag: Uint8Array, start: number, end: number): number {
  if (end - start > 3 || end === start) return -1;
  let code = 0;
  for (let i = start; i < end; i++) code = code * 256 + tag[i]!;
  return code;
}

const code = (name: string) => nameCode(ascii(name), 0, name.length);
const C = code("c");
const V = code("v");
const T = code("t");
const IS = code("is");
const SI = code("si");
const RPH = code("rPh");

const NAMED_ENTITIES = new Set(["quot", "apos", "gt", "lt", "amp"]);

/** Bytes of the entity at `at` that the reader reads as one character; 0 for a literal "&", -1 if more bytes are needed to tell. */
function entityLength(buf: Uint8Array, at: number, final: boolean): number {
  const end = Math.min(buf.length, at + ENTITY_BYTES);
  let semicolon = at + 1;
  while (semicolon < end && buf[semicolon] !== SEMICOLON && buf[semicolon] !== LT) semicolon++;
  if (semicolon === end) return end === buf.length && !final && end - at < ENTITY_BYTES ? -1 : 0;
  if (buf[semicolon] !== SEMICOLON) return 0;
  let name = "";
  for (let i = at + 1; i < semicolon; i++) name += String.fromCharCode(buf[i]!);
  return NAMED_ENTITIES.has(name.toLowerCase()) || /^#[xX]?[0-9a-fA-F]+$/.test(name) ? semicolon - at + 1 : 0;
}

function isCodeEscape(buf: Uint8Array, at: number): boolean {
  return (buf[at + 1] === 0x78 || buf[at + 1] === 0x58) && hexByte(buf[at + 2]!) && hexByte(buf[at + 3]!) && hexByte(buf[at + 4]!) && hexByte(buf[at + 5]!) && buf[at + 6] === UNDERSCORE;
}

/**
 * One part read as a stream and written out with its texts cut, emptied or numbered. Give it the
 * part's bytes in order with `push`; the output goes to `write` (null to learn only whether
 * anything would change). The whole length of each cut text is put in `cuts` under its cut's number.
 */
export class TextCutter {
  /** Whether the output differs from the part. */
  changed = false;
  /** Shared texts met so far. */
  texts = 0;

  private state = State.Text;
  private carry: Uint8Array | null = null;
  private buf: Uint8Array = new Uint8Array(0);
  private run = 0;
  private stopAt = -1;
  private readonly tag = new Uint8Array(TAG_BYTES);
  private tagLength = 0;
  private quote = 0;
  private last = 0;
  // Bytes of the terminator of a comment, instruction or character section matched so far.
  private matched = 0;
  /** Whether the open cell is of a formula's text, or null outside a cell. */
  private cell: boolean | null = null;
  private group: Group | null = null;
  private inT = false;
  private phonetic = 0;

  constructor(
    private readonly part: "sheet" | "shared",
    private readonly fate: (text: number) => TextFate,
    private readonly cuts: number[],
    private readonly write: ((bytes: Uint8Array) => void) | null,
  ) {}

  push(chunk: Uint8Array, final: boolean): void {
    let buf = chunk;
    if (this.carry !== null) {
      buf = new Uint8Array(this.carry.length + chunk.length);
      buf.set(this.carry);
      buf.set(chunk, this.carry.length);
      this.carry = null;
    }
    this.buf = buf;
    this.run = 0;
    this.stopAt = -1;
    let i = 0;
    while (i < buf.length && this.stopAt < 0) {
      switch (this.state) {
        case State.Text:
          if (this.inText()) i = this.characters(i, final);
          else {
            const lt = buf.indexOf(LT, i);
            i = lt < 0 ? buf.length : lt;
          }
          if (i < buf.length && this.stopAt < 0) i = this.markup(i, final);
          break;
        case State.Tag:
          i = this.tagBytes(i);
          break;
        case State.CData:
          if (this.inText()) {
            i = this.characters(i, final);
            if (i < buf.length && this.stopAt < 0) {
              i += 3;
              this.state = State.Text;
            }
          } else i = this.until(i, BRACKET);
          break;
        case State.Comment:
          i = this.until(i, 0x2d);
          break;
        case State.Instruction:
          i = this.until(i, 0x3f);
          break;
      }
    }
    const end = this.stopAt < 0 ? buf.length : this.stopAt;
    this.flush(end);
    if (end < buf.length) this.carry = buf.slice(end);
    this.buf = new Uint8Array(0);
    if (final && this.group !== null) this.endGroup();
  }

  private inText(): boolean {
    return this.group !== null && this.inT;
  }

  private counted(): boolean {
    return this.inT && (this.group!.name === V || this.phonetic === 0);
  }

  private flush(to: number): void {
    if (to > this.run) this.write?.(this.buf.subarray(this.run, to));
    this.run = to;
  }

  private drop(from: number, to: number): void {
    this.flush(from);
    this.run = to;
    this.changed = true;
  }

  private insert(at: number, bytes: Uint8Array): void {
    this.flush(at);
    this.write?.(bytes);
    this.changed = true;
  }

  private stop(at: number): number {
    this.stopAt = at;
    return this.buf.length;
  }

  /** Past a `<` at `at`: what kind of markup it opens. */
  private markup(at: number, final: boolean): number {
    const buf = this.buf;
    const next = buf[at + 1];
    if (next === 0x21) {
      if (at + 9 > buf.length && !final) return this.stop(at);
      if (buf[at + 2] === 0x2d && buf[at + 3] === 0x2d) {
        this.state = State.Comment;
        this.matched = 0;
        return at + 4;
      }
      if (String.fromCharCode(...buf.subarray(at + 2, at + 9)) === "[CDATA[") {
        this.state = State.CData;
        this.matched = 0;
        return at + 9;
      }
    } else if (next === 0x3f) {
      this.state = State.Instruction;
      this.matched = 0;
      return at + 2;
    } else if (next === undefined && !final) return this.stop(at);
    this.state = State.Tag;
    this.tagLength = 0;
    this.quote = 0;
    return at;
  }

  /** Copies a comment, instruction or character section to its end ("-->", "?>", "]]>"). */
  private until(i: number, repeat: number): number {
    const buf = this.buf;
    const need = repeat === 0x3f ? 1 : 2;
    for (; i < buf.length; i++) {
      const b = buf[i]!;
      if (b === GT && this.matched === need) {
        this.state = State.Text;
        return i + 1;
      }
      this.matched = b === repeat ? Math.min(this.matched + 1, need) : 0;
    }
    return i;
  }

  private tagBytes(i: number): number {
    const buf = this.buf;
    for (; i < buf.length; i++) {
      const b = buf[i]!;
      if (this.quote !== 0) {
        if (b === this.quote) this.quote = 0;
      } else if (b === GT) {
        this.state = State.Text;
        this.endTag(i + 1);
        return i + 1;
      } else if (b === 0x22 || b === 0x27) this.quote = b;
      if (this.tagLength < TAG_BYTES) this.tag[this.tagLength++] = b;
      this.last = b;
    }
    return i;
  }

  /** A tag has ended just before `at`: follows the elements a text is found in. */
  private endTag(at: number): void {
    const tag = this.tag;
    const closing = tag[1] === SLASH;
    const selfClosing = this.last === SLASH;
    let start = closing ? 2 : 1;
    let end = start;
    while (end < this.tagLength && nameByte(tag[end]!)) {
      if (tag[end] === COLON) start = end + 1;
      end++;
    }
    const local = nameCode(tag, start, end);
    if (this.part === "sheet" && local === C) this.cell = closing || selfClosing ? null : isFormulaText(tag, end, this.tagLength);
    const group = this.group;
    if (group === null) {
      if (!closing) this.open(local, selfClosing);
      return;
    }
    if (local === group.name) {
      if (closing && --group.depth === 0) this.endGroup();
      else if (!closing && !selfClosing) group.depth++;
    } else if (local === RPH) {
      if (closing) this.phonetic = Math.max(0, this.phonetic - 1);
      else if (!selfClosing) this.phonetic++;
    } else if (local === T && group.name !== V) {
      if (closing) this.inT = false;
      else if (!selfClosing) {
        this.inT = true;
        if (group.fate === "number" && !group.numbered && this.phonetic === 0) {
          this.insert(at, ascii(String(group.number)));
          group.numbered = true;
        }
      }
    }
  }

  private open(local: number, selfClosing: boolean): void {
    const opens = this.part === "shared" ? local === SI : this.cell !== null && (local === IS || (local === V && this.cell));
    if (!opens) return;
    const number = this.part === "shared" ? this.texts++ : -1;
    if (selfClosing) return;
    this.group = { name: local, depth: 1, fate: this.part === "shared" ? this.fate(number) : "keep", number, count: 0, cut: -1, numbered: false };
    this.inT = local === V;
    this.phonetic = 0;
  }

  private endGroup(): void {
    const group = this.group!;
    if (group.cut >= 0) this.cuts[group.cut] = group.count;
    this.group = null;
    this.inT = false;
    this.phonetic = 0;
  }

  /**
   * The characters of a text from `i` up to the markup after them (in a character section, up
   * to its "]]>"): copied, dropped, or counted and cut.
   */
  private characters(i: number, final: boolean): number {
    const buf = this.buf;
    const n = buf.length;
    const group = this.group!;
    const cdata = this.state === State.CData;
    const counting = group.fate === "keep" && this.counted();
    if (!counting && !cdata) {
      const lt = buf.indexOf(LT, i);
      const end = lt < 0 ? n : lt;
      if ((group.fate !== "keep" || group.cut >= 0) && end > i) this.drop(i, end);
      return end;
    }
    // Where the bytes dropped in this call begin (-1 while none are).
    let dropFrom = group.fate !== "keep" || group.cut >= 0 ? i : -1;
    const upTo = (at: number) => {
      if (dropFrom >= 0 && at > dropFrom) this.drop(dropFrom, at);
      return at;
    };
    while (i < n) {
      if (counting) {
        // A run of characters of one byte each, short of where a cut could fall.
        const stop = group.cut < 0 ? Math.min(n, i + MAX_CELL_CHARS - group.count) : n;
        let j = i;
        while (j < stop) {
          const b = buf[j]!;
          if (b >= 0x80 || SPECIAL[b] === 1) break;
          j++;
        }
        group.count += j - i;
        i = j;
        if (i === n) break;
      }
      const b = buf[i]!;
      let size = 1;
      let units = 1;
      if (cdata && b === BRACKET) {
        if (i + 3 > n && !final) return this.stop(upTo(i));
        if (buf[i + 1] === BRACKET && buf[i + 2] === GT) return upTo(i);
      } else if (!cdata && b === LT) {
        return upTo(i);
      } else if (!cdata && b === AMP) {
        const length = entityLength(buf, i, final);
        if (length < 0) return this.stop(upTo(i));
        size = Math.max(1, length);
      } else if (!cdata && b === UNDERSCORE) {
        if (i + 7 > n && !final) return this.stop(upTo(i));
        if (isCodeEscape(buf, i)) size = 7;
      } else if (b === CR) {
        if (i + 2 > n && !final) return this.stop(upTo(i));
        if (buf[i + 1] === LF) size = 2;
      } else if (b >= 0xc0) {
        size = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
        if (b >= 0xf0) units = 2;
        if (i + size > n && !final) return this.stop(upTo(i));
        for (let k = 1; k < size; k++) {
          const c = buf[i + k];
          if (c === undefined || (c & 0xc0) !== 0x80) {
            size = k;
            break;
          }
        }
      }
      if (counting) {
        if (group.cut < 0 && group.count + units > MAX_CELL_CHARS) {
          group.cut = this.cuts.length;
          this.cuts.push(0);
          this.insert(i, new Uint8Array([...MARK_BYTES, ...ascii(String(group.cut))]));
          dropFrom = i;
        }
        group.count += units;
      }
      i += size;
    }
    return upTo(i);
  }
}
