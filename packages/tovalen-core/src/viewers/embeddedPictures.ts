// The bytes of a page that are pictures it embeds as data: URLs ("data:image/png;base64,…"): a
// page saved as one file carries its pictures so, and its size is mostly theirs. The web view
// decodes them as pictures, which the window counts as it counts the page's other pictures,
// and lays out only the rest of the page's text. The window's local-file origin finds the same
// URLs by the same rule.

const COLON = 0x3a;
const COMMA = 0x2c;
/** How far after "data:" the comma before the payload is looked for: a type and its parameters. */
const MOST_HEADER = 128;

const lower = (byte: number) => (byte >= 0x41 && byte <= 0x5a ? byte + 0x20 : byte);

function matches(bytes: Uint8Array, at: number, word: string): boolean {
  if (at < 0 || at + word.length > bytes.length) return false;
  for (let i = 0; i < word.length; i++) if (lower(bytes[at + i]!) !== word.charCodeAt(i)) return false;
  return true;
}

/** A byte a URL's scheme may hold: "metadata:" is no data: URL. */
function isSchemeByte(byte: number): boolean {
  return (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a) || (byte >= 0x30 && byte <= 0x39) || byte === 0x2b || byte === 0x2d || byte === 0x2e;
}

const isSpace = (byte: number) => byte === 0x20 || byte === 0x09 || byte === 0x0a || byte === 0x0d || byte === 0x0c;

/** Where a URL that begins after `before` ends: where its quote or parenthesis closes, else at white space or ">". */
function endOf(bytes: Uint8Array, from: number, before: number): number {
  if (before === 0x22 || before === 0x27 || before === 0x28) {
    const end = bytes.indexOf(before === 0x28 ? 0x29 : before, from);
    return end < 0 ? bytes.length : end;
  }
  let end = from;
  while (end < bytes.length && !isSpace(bytes[end]!) && bytes[end] !== 0x3e) end++;
  return end;
}

/** The total bytes of the data: picture URLs ("data:image/…,") in `bytes`, delimited as the markup delimits them. */
export function embeddedPictureBytes(bytes: Uint8Array): number {
  let total = 0;
  let at = bytes.indexOf(COLON);
  while (at >= 0) {
    const start = at - 4;
    let next = at + 1;
    if (matches(bytes, start, "data") && !(start > 0 && isSchemeByte(bytes[start - 1]!)) && matches(bytes, at + 1, "image/")) {
      const comma = bytes.subarray(at, Math.min(bytes.length, at + MOST_HEADER)).indexOf(COMMA);
      if (comma >= 0) {
        const end = endOf(bytes, at + comma + 1, start > 0 ? bytes[start - 1]! : 0x20);
        total += end - start;
        next = Math.max(end, next);
      }
    }
    at = next < bytes.length ? bytes.indexOf(COLON, next) : -1;
  }
  return total;
}
