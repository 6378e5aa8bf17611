// List numbers in each level format as Word writes them, and symbol-font bullets.
import { describe, expect, it } from "vitest";

import { bulletText, formatListNumber } from "./wordNumberFormat";

describe("formatListNumber", () => {
  it.each([
    ["decimal", [1, 9, 10, 123], ["1", "9", "10", "123"]],
    ["decimalZero", [1, 9, 10, 100], ["01", "09", "10", "100"]],
    ["upperLetter", [1, 26, 27, 28, 53], ["A", "Z", "AA", "BB", "AAA"]],
    ["lowerLetter", [1, 3, 27], ["a", "c", "aa"]],
    ["upperRoman", [1, 4, 9, 14, 40, 1994, 3999], ["I", "IV", "IX", "XIV", "XL", "MCMXCIV", "MMMCMXCIX"]],
    ["lowerRoman", [2, 49], ["ii", "xlix"]],
    ["chineseCounting", [0, 1, 10, 11, 20, 21, 99, 100, 101, 105, 110, 1010], ["〇", "一", "十", "十一", "二十", "二十一", "九十九", "一百", "一百零一", "一百零五", "一百一十", "一千零一十"]],
    ["chineseCountingThousand", [10, 15, 100, 101, 110, 1000, 1001, 1010, 10000, 10010, 20305],
      ["十", "十五", "一百", "一百零一", "一百一十", "一千", "一千零一", "一千零一十", "一万", "一万零一十", "二万零三百零五"]],
    ["ideographTraditional", [1, 2, 10, 11, 20], ["甲", "乙", "癸", "11", "20"]],
    ["decimalEnclosedCircle", [1, 10, 20, 21], ["①", "⑩", "⑳", "21"]],
    ["none", [3], [""]],
    ["ordinal", [1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 101, 111, 112], ["1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st", "22nd", "23rd", "101st", "111th", "112th"]],
    ["cardinalText", [1, 2, 11, 20, 21, 99, 100, 101, 115, 1000, 2024],
      ["One", "Two", "Eleven", "Twenty", "Twenty-One", "Ninety-Nine", "One Hundred", "One Hundred One", "One Hundred Fifteen", "One Thousand",
        "Two Thousand Twenty-Four"]],
    ["ordinalText", [1, 2, 3, 5, 8, 9, 12, 20, 21, 40, 100, 101],
      ["First", "Second", "Third", "Fifth", "Eighth", "Ninth", "Twelfth", "Twentieth", "Twenty-First", "Fortieth", "One Hundredth", "One Hundred First"]],
    ["chineseLegalSimplified", [1, 2, 3, 10, 11, 20, 99, 100, 101, 110, 1001, 10000],
      ["壹", "贰", "叁", "拾", "拾壹", "贰拾", "玖拾玖", "壹佰", "壹佰零壹", "壹佰壹拾", "壹仟零壹", "壹万"]],
    ["japaneseCounting", [1, 10, 11, 20, 21, 100, 101, 110, 1000, 1234, 10000, 20001],
      ["一", "十", "十一", "二十", "二十一", "百", "百一", "百十", "千", "千二百三十四", "一万", "二万一"]],
    // Formats the preview does not draw, and numbers a format cannot write, fall back to decimal.
    ["thaiCounting", [12], ["12"]],
    ["cardinalText", [0, 1000000], ["0", "1000000"]],
    ["upperRoman", [0, 4000], ["0", "4000"]],
    ["upperLetter", [0], ["0"]],
  ])("%s", (format, numbers, expected) => {
    expect(numbers.map((n) => formatListNumber(n, format))).toEqual(expected);
  });

  it("writes a level without a format in decimal", () => {
    expect(formatListNumber(7, undefined)).toBe("7");
  });
});

describe("bulletText", () => {
  it.each<[string, string | undefined, string]>([
    // The private use forms, whatever font the level names.
    ["\uf0b7", undefined, "•"], ["\uf0a7", undefined, "▪"], ["\uf06c", undefined, "●"], ["\uf06e", "Wingdings", "■"],
    ["\uf0d8", undefined, "➢"], ["\uf0fc", "Wingdings", "✓"], ["\uf076", undefined, "❖"], ["\uf071", undefined, "❑"],
    ["\uf02d", "Symbol", "−"], ["\uf0e0", undefined, "•"],
    // The plain codes, when the level's font is the symbol font.
    ["l", "Wingdings", "●"], ["n", "Wingdings", "■"], ["\u00a7", "Wingdings", "▪"], ["\u00d8", "Wingdings", "➢"],
    ["\u00fc", "Wingdings", "✓"], ["v", "Wingdings", "❖"], ["q", " wingdings ", "❑"], ["\u00b7", "Symbol", "•"], ["-", "Symbol", "−"],
    // Characters of other fonts are themselves.
    ["l", undefined, "l"], ["o", "Courier New", "o"], ["\u00b7", "Wingdings", "\u00b7"], ["○", "Symbol", "○"], ["-", undefined, "-"],
    ["■", undefined, "■"],
  ])("%j in %s is drawn as %s", (text, font, shown) => {
    expect(bulletText(text, font)).toBe(shown);
  });
});
