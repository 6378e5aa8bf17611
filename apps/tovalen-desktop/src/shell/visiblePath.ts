// A path as the page shows it: a file name can carry control characters and invisible format
// characters, bidi overrides above all, that would make "rtl\u202egnp.txt" read "rtltxt.png".
// Each is shown as a visible escape instead, as the console shows control characters: "\xHH"
// up to U+00FF, "\uHHHH" above, "\u{HHHHH}" past the basic plane. Everything else is kept. Only
// what is shown changes: the path handed to commands stays as it is.
//
// The two joiners (U+200C, U+200D) stay: emoji sequences and the shaping of Arabic and Indic
// names need them, and they move no text.
const HIDDEN = /(?![\u200c\u200d])[\p{Cc}\p{Cf}]/gu;

function escape(char: string): string {
  const code = char.codePointAt(0)!;
  const hex = code.toString(16);
  if (code <= 0xff) return `\\x${hex.padStart(2, "0")}`;
  if (code <= 0xffff) return `\\u${hex.padStart(4, "0")}`;
  return `\\u{${hex}}`;
}

export function visiblePath(path: string): string {
  return path.replace(HIDDEN, escape);
}
