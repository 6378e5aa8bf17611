// A JSON answer parsed with its long strings read from their own bytes. A snapshot's answer holds
// Chinese (its labels, its messages), so the decoder makes the whole answer's text one of two
// bytes a character, and JSON.parse makes every string it reads from that text the same: a
// sheet's 64 MB of ASCII lines came to the page as a string of 128 MB, after the answer's text,
// the parser's growing copy and the copy on the way to the page, each as large, in the worker.
// A string value of at least LONG_STRING_BYTES is instead taken out of the answer's text: its
// escapes are undone in the answer's own bytes and those bytes decoded once, so that a text of
// ASCII or Latin-1 stays one byte a character all the way to the page, and nothing but the
// string itself is made of it. The value is the one JSON.parse gives.

/** Bytes of a string value (its quotes included) from which it is parsed on its own. */
export const LONG_STRING_BYTES = 1 << 20;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COLON = 0x3a;

const isSpace = (b: number | undefined) => b === 0x20 || b === 0x09 || b === 0x0a || b === 0x0d;

/** Where a string token that starts with the quote at `open` ends (past its closing quote), or -1 when it does not. */
function tokenEnd(bytes: Uint8Array, open: number): number {
  let at = open + 1;
  for (;;) {
    const close = bytes.indexOf(QUOTE, at);
    if (close < 0) return -1;
    let k = close - 1;
    while (k > open && bytes[k] === BACKSLASH) k--;
    // An even number of backslashes before it: the quote is not escaped.
    if ((close - 1 - k) % 2 === 0) return close + 1;
    at = close + 1;
  }
}

/** The long string values of the answer (never a key), as [start, end) of their tokens, quotes included. */
export function longStringTokens(bytes: Uint8Array, longBytes = LONG_STRING_BYTES): [number, number][] {
  const found: [number, number][] = [];
  let open = bytes.indexOf(QUOTE);
  while (open >= 0) {
    const end = tokenEnd(bytes, open);
    if (end < 0) return found; // cut short: the parse reports it
    if (end - open >= longBytes) {
      let next = end;
      while (isSpace(bytes[next])) next++;
      if (bytes[next] !== COLON) found.push([open, end]);
    }
    open = bytes.indexOf(QUOTE, end);
  }
  return found;
}

// The byte each escape of one character stands for, by the byte after the backslash.
const ESCAPED = new Map<number, number>([
  [0x22, 0x22], [0x5c, 0x5c], [0x2f, 0x2f], [0x62, 0x08], [0x66, 0x0c], [0x6e, 0x0a], [0x72, 0x0d], [0x74, 0x09],
]);
const U = 0x75;

function hexDigit(b: number | undefined): number {
  if (b === undefined) return -1;
  if (b >= 0x30 && b <= 0x39) return b - 0x30;
  if (b >= 0x61 && b <= 0x66) return b - 0x57;
  if (b >= 0x41 && b <= 0x46) return b - 0x37;
  return -1;
}

/** The four hex digits from `at` as a number, -1 if they are not. */
function hexValue(bytes: Uint8Array, at: number): number {
  let value = 0;
  for (let k = at; k < at + 4; k++) {
    const digit = hexDigit(bytes[k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

/**
 * Whether every escape of the string token [start, end) can be undone byte for byte: no
 * character below U+0020 stands in it unescaped (JSON.parse refuses one), every escape is one
 * JSON knows, and none is half of a pair of code units (which UTF-8 cannot hold alone).
 */
function undoable(bytes: Uint8Array, start: number, end: number): boolean {
  for (let i = start + 1; i < end - 1; i++) {
    const b = bytes[i]!;
    if (b < 0x20) return false;
    if (b !== BACKSLASH) continue;
    const e = bytes[i + 1]!;
    if (e === U) {
      const value = hexValue(bytes, i + 2);
      if (value < 0 || (value >= 0xd800 && value <= 0xdfff)) return false;
      i += 5;
    } else if (ESCAPED.has(e)) i += 1;
    else return false;
  }
  return true;
}

/** The string of the token [start, end), its escapes undone in `bytes` itself (which it never outgrows). */
function unescapedInPlace(bytes: Uint8Array, start: number, end: number): string {
  let w = start;
  for (let i = start + 1; i < end - 1; i++) {
    const b = bytes[i]!;
    if (b !== BACKSLASH) {
      bytes[w++] = b;
      continue;
    }
    const e = bytes[i + 1]!;
    if (e !== U) {
      bytes[w++] = ESCAPED.get(e)!;
      i += 1;
      continue;
    }
    // Six bytes of escape for at most three of UTF-8.
    const c = hexValue(bytes, i + 2);
    if (c < 0x80) bytes[w++] = c;
    else if (c < 0x800) {
      bytes[w++] = 0xc0 | (c >> 6);
      bytes[w++] = 0x80 | (c & 0x3f);
    } else {
      bytes[w++] = 0xe0 | (c >> 12);
      bytes[w++] = 0x80 | ((c >> 6) & 0x3f);
      bytes[w++] = 0x80 | (c & 0x3f);
    }
    i += 5;
  }
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes.subarray(start, w));
}

/** The string value of the token [start, end): read in place when it can be, else by JSON.parse. */
function longString(bytes: Uint8Array, start: number, end: number): string {
  if (undoable(bytes, start, end)) return unescapedInPlace(bytes, start, end);
  return JSON.parse(new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes.subarray(start, end))) as string;
}

function randomTag(): string {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return Array.from(words, (w) => w.toString(16).padStart(8, "0")).join("");
}

/** Puts each parsed long string back where its stand-in is, walking the parsed value without recursion. */
function restore(value: unknown, standIns: Map<string, string>): unknown {
  const take = (v: unknown): unknown => {
    if (typeof v !== "string") return v;
    const text = standIns.get(v);
    if (text === undefined) return v;
    standIns.delete(v);
    return text;
  };
  const pending: unknown[] = [];
  const top = take(value);
  if (typeof top === "object" && top !== null) pending.push(top);
  while (pending.length > 0 && standIns.size > 0) {
    const holder = pending.pop() as Record<string, unknown> | unknown[];
    for (const key of Object.keys(holder)) {
      const field = (holder as Record<string, unknown>)[key];
      if (typeof field === "object" && field !== null) pending.push(field);
      if (typeof field !== "string" || !standIns.has(field)) continue;
      // Defined, not assigned: a key "__proto__" is an own field of a parsed object too.
      Object.defineProperty(holder, key, { value: take(field), writable: true, enumerable: true, configurable: true });
    }
  }
  return top;
}

/**
 * The answer in `bytes` (UTF-8 JSON) parsed, as JSON.parse parses its text; its long string
 * values (see LONG_STRING_BYTES) are each read from their own bytes, which are overwritten.
 */
export function parseAnswer(bytes: Uint8Array, longBytes = LONG_STRING_BYTES): unknown {
  const tokens = longStringTokens(bytes, longBytes);
  if (tokens.length === 0) return JSON.parse(new TextDecoder().decode(bytes));
  // Each long string stands in the answer's text as a string no document holds: a NUL, a
  // random tag of this answer, its number.
  const tag = randomTag();
  const standIns = new Map<string, string>();
  const parts: string[] = [];
  let from = 0;
  tokens.forEach(([start, end], n) => {
    parts.push(new TextDecoder("utf-8", { ignoreBOM: from > 0 }).decode(bytes.subarray(from, start)));
    parts.push(`"\\u0000${tag}:${n}"`);
    standIns.set(`\u0000${tag}:${n}`, longString(bytes, start, end));
    from = end;
  });
  parts.push(new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes.subarray(from)));
  return restore(JSON.parse(parts.join("")), standIns);
}
