// A list level's number written in the level's format (w:numFmt) as Word writes it: decimal,
// with a leading zero, letters, Roman numerals, Chinese counting, the ten heavenly stems and
// circled digits. Any other format is written in decimal. A bullet's character from a symbol
// font (a code point of the private use area that the font draws as a bullet) becomes the
// Unicode character that looks like it.

const hanDigits = new Intl.NumberFormat("zh-u-nu-hanidec", { useGrouping: false });
const DIGITS = "〇一二三四五六七八九";
const STEMS = "甲乙丙丁戊己庚辛壬癸";
const ROMAN: [number, string][] = [
  [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
  [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
];

function roman(n: number): string {
  let text = "";
  for (const [value, letters] of ROMAN) {
    for (; n >= value; n -= value) text += letters;
  }
  return text;
}

/** A, B, … Z, then AA, BB, … ZZ, AAA: Word repeats the letter rather than counting in base 26. */
const letter = (n: number) => String.fromCharCode(0x41 + ((n - 1) % 26)).repeat(Math.ceil(n / 26));

/** 1 to 9999 with 千, 百 and 十, one 零 for each run of zeros inside the number. */
function belowTenThousand(n: number): string {
  const units = ["千", "百", "十", ""];
  let text = "";
  let zero = false;
  String(n).padStart(4, "0").split("").forEach((digit, at) => {
    if (digit === "0") {
      zero = text !== "";
    } else {
      text += (zero ? "零" : "") + DIGITS[Number(digit)] + units[at];
      zero = false;
    }
  });
  return text;
}

/** Counting with 万, 千, 百 and 十: 十一, 一百零一, 一万零一十. */
function countingThousand(n: number): string {
  if (n >= 1e8) return String(n);
  const high = Math.floor(n / 10000);
  const low = n % 10000;
  const text = high === 0 ? belowTenThousand(low) : belowTenThousand(high) + "万" + (low === 0 ? "" : (low < 1000 ? "零" : "") + belowTenThousand(low));
  // Ten to nineteen are said without the leading 一.
  return text.startsWith("一十") ? text.slice(1) : text;
}

/** Counting up to 九十九 (十, 十一, 二十), digit by digit from a hundred on (一〇〇). */
const counting = (n: number) => (n < 100 ? countingThousand(n) : hanDigits.format(n));

const FORMATS: Record<string, (n: number) => string | null> = {
  decimal: (n) => String(n),
  decimalZero: (n) => (n >= 0 && n < 10 ? `0${n}` : String(n)),
  upperLetter: (n) => (n > 0 ? letter(n) : null),
  lowerLetter: (n) => (n > 0 ? letter(n).toLowerCase() : null),
  upperRoman: (n) => (n > 0 && n < 4000 ? roman(n) : null),
  lowerRoman: (n) => (n > 0 && n < 4000 ? roman(n).toLowerCase() : null),
  chineseCounting: (n) => (n === 0 ? "〇" : counting(n)),
  chineseCountingThousand: (n) => (n === 0 ? "〇" : countingThousand(n)),
  ideographTraditional: (n) => (n > 0 ? STEMS[(n - 1) % 10]! : null),
  decimalEnclosedCircle: (n) => (n > 0 && n <= 20 ? String.fromCharCode(0x2460 + n - 1) : null),
  none: () => "",
};

/** `n` in the format `numFmt`; decimal for a format not listed and for a number it cannot write. */
export function formatListNumber(n: number, numFmt: string | undefined): string {
  const format = FORMATS[numFmt ?? "decimal"];
  return (format && format(n)) ?? String(n);
}

// What the symbol fonts draw at the code points documents use for bullets (Symbol, Wingdings).
const SYMBOL_BULLETS: Record<number, string> = {
  0xf0b7: "•", 0xf0a7: "▪", 0xf06c: "●", 0xf06e: "■", 0xf075: "◆", 0xf076: "❖",
  0xf0d8: "➢", 0xf0fc: "✔", 0xf0a8: "◆", 0xf071: "❑", 0xf0b2: "◇",
};

/** The bullet text with each symbol-font character as the character it shows. */
export function bulletText(text: string): string {
  return Array.from(text, (character) => {
    const code = character.codePointAt(0)!;
    if (code < 0xf000 || code > 0xf0ff) return character;
    return SYMBOL_BULLETS[code] ?? "•";
  }).join("");
}
