// A list level's number written in the level's format (w:numFmt) as Word writes it: decimal,
// with a leading zero, letters, Roman numerals, English ordinals and words, Chinese and Japanese
// counting, the ten heavenly stems and circled digits. Any other format, and a number a format
// has no symbol for, is written in decimal. A bullet's character from a symbol font becomes the
// Unicode character the font draws there.

const DIGITS = "〇一二三四五六七八九";
/** The digits for counting: a zero inside a number is 零, not the digit 〇. */
const COUNTING_DIGITS = "零一二三四五六七八九";
const LEGAL_DIGITS = "零壹贰叁肆伍陆柒捌玖";
const STEMS = "甲乙丙丁戊己庚辛壬癸";
const ROMAN: [number, string][] = [
  [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
  [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
];

/** The longest number text written; past it a label would only cost memory (see LABEL_LIMIT). */
export const NUMBER_TEXT_LIMIT = 256;

function roman(n: number): string {
  let text = "";
  for (const [value, letters] of ROMAN) {
    for (; n >= value; n -= value) text += letters;
  }
  return text;
}

/**
 * A, B, … Z, then AA, BB, … ZZ, AAA: Word repeats the letter rather than counting in base 26.
 * The repeat stops one letter past the limit, since a start value can ask for millions of
 * letters; the label shows the cut (wordNumbering).
 */
const letter = (n: number) =>
  String.fromCharCode(0x41 + ((n - 1) % 26)).repeat(Math.min(Math.ceil(n / 26), NUMBER_TEXT_LIMIT + 1));

/** Chinese numerals for 1 to 9999 with the unit characters, one zero for each run of zeros inside. */
function belowTenThousand(n: number, digits: string, units: string): string {
  let text = "";
  let zero = false;
  String(n).padStart(4, "0").split("").forEach((digit, at) => {
    if (digit === "0") {
      zero = text !== "";
    } else {
      text += (zero ? digits.charAt(0) : "") + digits.charAt(Number(digit)) + units.charAt(at);
      zero = false;
    }
  });
  return text;
}

/**
 * Counting with 万, 千, 百 and 十 (十一, 一百零一, 一百一十, 一万零一十), in the everyday or the legal
 * (financial) digits; ten to nineteen are said without the leading one (十一, 拾壹).
 */
function chineseCounting(n: number, digits: string, units: string, tenThousand: string): string | null {
  if (n <= 0 || n >= 1e8) return null;
  const high = Math.floor(n / 10000);
  const low = n % 10000;
  const text =
    high === 0
      ? belowTenThousand(low, digits, units)
      : belowTenThousand(high, digits, units) + tenThousand + (low === 0 ? "" : (low < 1000 ? digits[0] : "") + belowTenThousand(low, digits, units));
  return text.startsWith(digits[1]! + units[2]) ? text.slice(1) : text;
}

/** Japanese counting: no one before 十, 百 or 千 and no zeros (十一, 百一, 百十, 千, 一万). */
function japaneseCounting(n: number): string | null {
  if (n <= 0) return n === 0 ? "〇" : null;
  if (n >= 1e8) return null;
  const group = (m: number) =>
    String(m).padStart(4, "0").split("").map((digit, at) => {
      if (digit === "0") return "";
      return (digit === "1" && at < 3 ? "" : DIGITS.charAt(Number(digit))) + "千百十".charAt(at);
    }).join("");
  const high = Math.floor(n / 10000);
  const low = n % 10000;
  return (high === 0 ? "" : `${group(high)}万`) + group(low);
}

const ONES = ["", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve",
  "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"];
const TENS = ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"];
const ORDINAL_WORDS: Record<string, string> = {
  One: "First", Two: "Second", Three: "Third", Five: "Fifth", Eight: "Eighth", Nine: "Ninth", Twelve: "Twelfth",
};

/** 1 to 999,999 in English words, each word capitalised as Word writes them (Twenty-One, One Hundred One). */
function cardinalText(n: number): string | null {
  if (n <= 0 || n >= 1e6) return null;
  const belowHundred = (m: number) => (m < 20 ? ONES[m]! : TENS[Math.floor(m / 10)]! + (m % 10 === 0 ? "" : `-${ONES[m % 10]}`));
  const belowThousand = (m: number) =>
    [m >= 100 ? `${ONES[Math.floor(m / 100)]} Hundred` : "", m % 100 === 0 ? "" : belowHundred(m % 100)].filter(Boolean).join(" ");
  const thousands = Math.floor(n / 1000);
  return [thousands > 0 ? `${belowThousand(thousands)} Thousand` : "", n % 1000 === 0 ? "" : belowThousand(n % 1000)].filter(Boolean).join(" ");
}

/** The ordinal of the cardinal words: the last word turned (Twenty-First, One Hundredth). */
function ordinalText(n: number): string | null {
  const words = cardinalText(n);
  if (words === null) return null;
  return words.replace(/[A-Za-z]+$/, (last) => ORDINAL_WORDS[last] ?? (last.endsWith("y") ? `${last.slice(0, -1)}ieth` : `${last}th`));
}

/** 1st, 2nd, 3rd, 4th; 11th to 13th whatever the hundreds. */
function ordinal(n: number): string | null {
  if (n < 0) return null;
  const suffix = Math.floor(n / 10) % 10 === 1 ? "th" : (["th", "st", "nd", "rd"][n % 10] ?? "th");
  return `${n}${suffix}`;
}

const FORMATS: Record<string, (n: number) => string | null> = {
  decimal: (n) => String(n),
  decimalZero: (n) => (n >= 0 && n < 10 ? `0${n}` : String(n)),
  upperLetter: (n) => (n > 0 ? letter(n) : null),
  lowerLetter: (n) => (n > 0 ? letter(n).toLowerCase() : null),
  upperRoman: (n) => (n > 0 && n < 4000 ? roman(n) : null),
  lowerRoman: (n) => (n > 0 && n < 4000 ? roman(n).toLowerCase() : null),
  ordinal,
  cardinalText,
  ordinalText,
  chineseCounting: (n) => (n === 0 ? "〇" : chineseCounting(n, COUNTING_DIGITS, "千百十", "万")),
  chineseCountingThousand: (n) => (n === 0 ? "〇" : chineseCounting(n, COUNTING_DIGITS, "千百十", "万")),
  chineseLegalSimplified: (n) => chineseCounting(n, LEGAL_DIGITS, "仟佰拾", "万"),
  japaneseCounting,
  // The ten stems are a set, not a counting system: past 癸 the number is written in decimal.
  ideographTraditional: (n) => (n > 0 && n <= 10 ? STEMS[n - 1]! : null),
  decimalEnclosedCircle: (n) => (n > 0 && n <= 20 ? String.fromCharCode(0x2460 + n - 1) : null),
  none: () => "",
};

/** `n` in the format `numFmt`; decimal for a format not listed and for a number it cannot write. */
export function formatListNumber(n: number, numFmt: string | undefined): string {
  const format = FORMATS[numFmt ?? "decimal"];
  return (format && format(n)) ?? String(n);
}

// What the symbol fonts draw at the code points documents use for bullets. A document gives the
// character either in the private use area (U+F000 plus the font's code) or as the plain code
// with the level's font naming the symbol font; the code alone means different things in
// different fonts.
const WINGDINGS: Record<number, string> = {
  0x6c: "●", 0x6e: "■", 0x71: "❑", 0x75: "◆", 0x76: "❖", 0xa7: "▪", 0xd8: "➢", 0xfc: "✓",
};
const SYMBOL: Record<number, string> = { 0xb7: "•", 0x2d: "−", 0xa8: "◆" };
/** Private-use bullets whose font is not known: the common ones of both fonts. */
const ANY_SYMBOL_FONT: Record<number, string> = { ...WINGDINGS, ...SYMBOL, 0xb2: "◇" };

function symbolFont(font: string | undefined): Record<number, string> | undefined {
  const name = font?.trim().toLowerCase();
  if (name === "wingdings") return WINGDINGS;
  if (name === "symbol") return SYMBOL;
  return undefined;
}

/** The bullet text with each symbol-font character as the character it shows; `font` is the level's. */
export function bulletText(text: string, font?: string): string {
  const table = symbolFont(font);
  return Array.from(text, (character) => {
    const code = character.codePointAt(0)!;
    if (code >= 0xf000 && code <= 0xf0ff) return (table ?? ANY_SYMBOL_FONT)[code - 0xf000] ?? "•";
    return (code < 0x100 ? table?.[code] : undefined) ?? character;
  }).join("");
}
