// A JSON answer decoded from its slices as they arrive, without its whole bytes or text ever held
// at once. The lists where a snapshot keeps its units (where `pieces` looks for long lists: the
// answer's own keys and its objects' keys) are cut out as their bytes go by and decoded and
// parsed a batch of whole items (about 1 MiB) at a time; the rest of the answer, small beside
// them, is parsed at the end with a mark in each list's place, and the lists are put back where
// their marks still are. The value is the one JSON.parse gives for the whole text; what is not
// JSON fails with a SyntaxError likewise. Each parse reads its long strings from their own bytes
// (see parseAnswer), so that a unit's long text of ASCII stays one byte a character.
//
// The scan needs only the JSON's structure: brackets, commas and quotes are single bytes below
// 0x80, which never occur inside a character of more than one byte, so a slice may end anywhere,
// inside a character or an item included. Whatever the scan lets through is still parsed: each
// batch of items as a list of its own, and the head around the lists' marks.

import { parseAnswer } from "./longStrings";

type Frame = {
  kind: "object" | "list";
  /** An object of the top two levels: the key of the value being read. */
  key: string | null;
  /** An object: the next string is a key. */
  expectKey: boolean;
};

/** A list cut out: its place in the answer and its items so far. */
type CutList = { path: [string] | [string, string]; items: unknown[] };

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
/** The head's stand-in for the `index`th list cut out. */
const isMark = (value: unknown, index: number) => Array.isArray(value) && value.length === 1 && value[0] === index;

/** Where `byte` is first at or after `from` in `bytes`; the length of `bytes` when nowhere. */
function indexIn(bytes: Uint8Array, byte: number, from: number) {
  const at = bytes.indexOf(byte, from);
  return at < 0 ? bytes.length : at;
}

const isSpace = (byte: number) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

/** Bytes of a list's items parsed at once, about: few parses, and a small text each. */
export const BATCH_BYTES = 1 << 20;

/** Bytes kept across slices, each part copied out of the slice it came in. */
class Carried {
  private parts: Uint8Array[] = [];
  size = 0;

  add(part: Uint8Array) {
    if (part.byteLength === 0) return;
    this.parts.push(part.slice());
    this.size += part.byteLength;
  }

  /** The bytes carried, then `tail` (a view of the current slice), as one; nothing is kept after. */
  take(tail: Uint8Array): Uint8Array {
    if (this.parts.length === 0) return tail;
    return this.joined(tail, 0);
  }

  /** `[`, the bytes carried, `tail`, then `]`: a list of the items they hold, in a buffer of its own. */
  takeAsList(tail: Uint8Array): Uint8Array {
    const whole = this.joined(tail, 1);
    whole[0] = OPEN_LIST;
    whole[whole.length - 1] = CLOSE_LIST;
    return whole;
  }

  private joined(tail: Uint8Array, margin: number): Uint8Array {
    const whole = new Uint8Array(this.size + tail.byteLength + 2 * margin);
    let at = margin;
    for (const part of this.parts) {
      whole.set(part, at);
      at += part.byteLength;
    }
    whole.set(tail, at);
    this.parts = [];
    this.size = 0;
    return whole;
  }
}

// U+FEFF at a key's or an item's start is its own character, not a byte order mark.
const pieceText = new TextDecoder("utf-8", { ignoreBOM: true });

export class JsonListDecoding {
  private readonly stack: Frame[] = [];
  private inString = false;
  private escaped = false;
  /** A key of the top two levels being read: its bytes of earlier slices, and where it began in this one. */
  private key: Carried | null = null;
  private keyFrom = 0;
  private readonly head = new Carried();
  private readonly cut: CutList[] = [];
  /** The list being cut out, its depth in `stack`, the bytes of its items not yet parsed that
   * came in earlier slices, whether its current item has begun and whether one has ended. */
  private list: CutList | null = null;
  private listDepth = 0;
  private readonly batch = new Carried();
  private itemBegun = false;
  private itemEnded = false;
  private ended = false;

  constructor(private readonly batchBytes = BATCH_BYTES) {}

  /** Takes the answer's next slice; with the last one, the decoded answer. */
  add(bytes: Uint8Array, last: boolean): { value: unknown } | null {
    if (this.ended) throw new Error("the answer is decoded already");
    this.scan(bytes);
    if (!last) return null;
    this.ended = true;
    // An answer cut short leaves the head unclosed (a list, an object or a text): its parse fails.
    const value = parseAnswer(this.head.take(new Uint8Array(0)));
    for (const [index, { path, items }] of this.cut.entries()) {
      const holder = path.length === 2 ? (value as Record<string, unknown>)[path[0]] : value;
      const key = path[path.length - 1]!;
      // Put back only where its mark still is: a later value under the same key replaced it.
      if (!isRecord(holder) || !isMark(holder[key], index)) continue;
      // Defined, not assigned: a key "__proto__" is an own key in parsed JSON.
      Object.defineProperty(holder, key, { value: items, writable: true, enumerable: true, configurable: true });
    }
    return { value };
  }

  private scan(bytes: Uint8Array) {
    // Bytes from `from` on belong to the head, or to the items not yet parsed while a list is cut out.
    let from = 0;
    let inString = this.inString;
    let escaped = this.escaped;
    // The next backslash and quote at or after `at` (the slice's length when there is none), each
    // looked for again only once passed: a text is stepped over to its closing quote at once.
    let backslash = -1;
    let quote = -1;
    for (let at = 0; at < bytes.length; at++) {
      if (inString) {
        if (escaped) {
          escaped = false;
          continue;
        }
        if (backslash < at) backslash = indexIn(bytes, BACKSLASH, at);
        if (quote < at) quote = indexIn(bytes, QUOTE, at);
        if (backslash < quote) {
          at = backslash;
          escaped = true;
        } else if (quote === bytes.length) {
          at = quote;  // the text goes on in the next slice
        } else {
          at = quote;
          inString = false;
          if (this.key !== null) {
            this.stack[this.stack.length - 1]!.key = JSON.parse(pieceText.decode(this.key.take(bytes.subarray(this.keyFrom, at + 1)))) as string;
            this.key = null;
          }
        }
        continue;
      }
      const byte = bytes[at]!;
      if (isSpace(byte)) continue;
      if (this.list !== null && this.stack.length === this.listDepth) {
        // Between the items of the list being cut out.
        if (byte === COMMA || byte === CLOSE_LIST) {
          // An item is missing before a comma, or between a comma and the list's end.
          if (!this.itemBegun && (byte === COMMA || this.itemEnded)) throw new SyntaxError("JSON answer has a list item missing");
          this.itemEnded ||= this.itemBegun;
          this.itemBegun = false;
          if (byte === CLOSE_LIST || this.batch.size + (at - from) >= this.batchBytes) {
            const items = parseAnswer(this.batch.takeAsList(bytes.subarray(from, at))) as unknown[];
            for (const item of items) this.list.items.push(item);
            from = at + 1;
          }
          if (byte === CLOSE_LIST) {
            // In the head the list holds its mark, its number among those cut out.
            this.head.add(new TextEncoder().encode(String(this.cut.length - 1)));
            this.stack.pop();
            this.list = null;
            from = at;
          }
          continue;
        }
        this.itemBegun = true;
      }
      const top = this.stack[this.stack.length - 1];
      if (byte === QUOTE) {
        inString = true;
        if (top?.kind === "object" && top.expectKey) {
          top.expectKey = false;
          if (this.stack.length <= 2) {
            this.key = new Carried();
            this.keyFrom = at;
          }
        }
      } else if (byte === COMMA) {
        if (top?.kind === "object") top.expectKey = true;
      } else if (byte === OPEN_OBJECT) {
        this.stack.push({ kind: "object", key: null, expectKey: true });
      } else if (byte === OPEN_LIST) {
        const path = this.list === null ? this.pathHere() : null;
        this.stack.push({ kind: "list", key: null, expectKey: false });
        if (path !== null) {
          this.head.add(bytes.subarray(from, at + 1));
          this.list = { path, items: [] };
          this.cut.push(this.list);
          this.listDepth = this.stack.length;
          this.itemEnded = false;
          from = at + 1;
        }
      } else if (byte === CLOSE_LIST || byte === CLOSE_OBJECT) {
        if (this.stack.pop()?.kind !== (byte === CLOSE_LIST ? "list" : "object")) throw new SyntaxError("JSON answer closes a bracket it did not open");
      }
    }
    this.inString = inString;
    this.escaped = escaped;
    (this.list !== null ? this.batch : this.head).add(bytes.subarray(from));
    if (this.key !== null) {
      this.key.add(bytes.subarray(this.keyFrom));
      this.keyFrom = 0;
    }
  }

  /** The place of a list opening here when it is one to cut out, else null: the answer is an
   * object and the list the value of one of its keys, or of a key of one of its objects. */
  private pathHere(): CutList["path"] | null {
    const [outer, inner, ...deeper] = this.stack;
    if (deeper.length > 0 || outer?.kind !== "object" || outer.key === null) return null;
    if (inner === undefined) return [outer.key];
    return inner.kind === "object" && inner.key !== null ? [outer.key, inner.key] : null;
  }
}
