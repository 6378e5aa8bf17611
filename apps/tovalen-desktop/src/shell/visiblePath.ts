// A path as the page shows it: a file name can carry control characters and invisible
// characters, bidi overrides above all, that would make "rtl\u202egnp.txt" read "rtltxt.png",
// and fillers or separators that pad a name until it reads as another ("report.pdf" and thirty
// Hangul fillers before ".txt"). Each is shown as a visible escape instead, as the console shows
// control characters: "\xHH" up to U+00FF, "\uHHHH" above, "\u{HHHHH}" past the basic plane.
// Everything else is kept. Only what is shown changes: the path handed to commands stays as it
// is.
//
// Hidden are control and format characters, every default-ignorable code point, the line and
// paragraph separators, and the wide and blank spaces that pad a name as fillers do (the
// ideographic space, the typographic spaces U+2000 to U+200A, the blank Braille pattern). Two kinds of them are kept where they do their work, because emoji
// and the shaping of Arabic and Indic names need them and there they hide nothing:
// - a joiner (U+200C, U+200D) standing alone between two characters outside ASCII;
// - a presentation selector (U+FE0E, U+FE0F) right after an emoji, or inside a keycap ("1", the
//   selector, U+20E3).
// A run of them, or one anywhere else, is escaped like the rest.
const HIDDEN = /[\p{Cc}\p{Cf}\p{Default_Ignorable_Code_Point}\p{Zl}\p{Zp}\u2000-\u200a\u2800\u3000]/u;
const EMOJI = /\p{Emoji}/u;
const KEYCAP_BASE = /[0-9#*]/;
const KEYCAP = "\u20e3";

function escape(char: string): string {
  const code = char.codePointAt(0)!;
  const hex = code.toString(16);
  if (code <= 0xff) return `\\x${hex.padStart(2, "0")}`;
  if (code <= 0xffff) return `\\u${hex.padStart(4, "0")}`;
  return `\\u{${hex}}`;
}

const isAscii = (char: string | undefined) => char !== undefined && char.codePointAt(0)! < 0x80;

/** Each character of `path` as it is shown: itself, or its escape. */
function visibleCharacters(path: string): string[] {
  const chars = Array.from(path);
  // Whether each character is shown as it is; a kept joiner or selector counts as shown.
  const shown: boolean[] = [];
  const hidden = (i: number) => i >= chars.length || HIDDEN.test(chars[i]!);
  chars.forEach((char, i) => {
    const before = chars[i - 1];
    const after = chars[i + 1];
    const beforeShown = i > 0 && shown[i - 1]!;
    if (!HIDDEN.test(char)) {
      shown.push(true);
    } else if (char === "\u200c" || char === "\u200d") {
      shown.push(beforeShown && !isAscii(before) && !hidden(i + 1) && !isAscii(after));
    } else if (char === "\ufe0e" || char === "\ufe0f") {
      const afterEmoji = beforeShown && !isAscii(before) && EMOJI.test(before!);
      const inKeycap = beforeShown && KEYCAP_BASE.test(before!) && after === KEYCAP;
      shown.push(afterEmoji || inKeycap);
    } else {
      shown.push(false);
    }
  });
  return chars.map((char, i) => (shown[i] ? char : escape(char)));
}

export function visiblePath(path: string): string {
  return visibleCharacters(path).join("");
}

/** How many characters of a path's ending stay in view however narrow its place. */
export const SHOWN_ENDING = 32;

/**
 * The path as visiblePath shows it, in two parts: its ending, of at most SHOWN_ENDING characters
 * (or the one escape that ends it), and what comes before, which may be cut where there is no
 * room. A long name is cut in its middle, so that what it ends in (".exe.txt") always shows; an
 * escape is never cut in two.
 */
export function visiblePathParts(path: string): { start: string; ending: string } {
  const characters = visibleCharacters(path);
  let first = characters.length;
  let length = 0;
  while (first > 0 && (first === characters.length || length + characters[first - 1]!.length <= SHOWN_ENDING)) {
    first -= 1;
    length += characters[first]!.length;
  }
  return { start: characters.slice(0, first).join(""), ending: characters.slice(first).join("") };
}
