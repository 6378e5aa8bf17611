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
    ["chineseCounting", [0, 1, 10, 11, 20, 21, 99, 100, 105], ["〇", "一", "十", "十一", "二十", "二十一", "九十九", "一〇〇", "一〇五"]],
    ["chineseCountingThousand", [10, 15, 100, 101, 110, 1000, 1001, 1010, 10000, 10010, 20305],
      ["十", "十五", "一百", "一百零一", "一百一十", "一千", "一千零一", "一千零一十", "一万", "一万零一十", "二万零三百零五"]],
    ["ideographTraditional", [1, 2, 10, 11], ["甲", "乙", "癸", "甲"]],
    ["decimalEnclosedCircle", [1, 10, 20, 21], ["①", "⑩", "⑳", "21"]],
    ["none", [3], [""]],
    // Formats the preview does not draw, and numbers a format cannot write, fall back to decimal.
    ["japaneseCounting", [12], ["12"]],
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
  it.each([
    ["\uf0b7", "•"], ["\uf0a7", "▪"], ["\uf06c", "●"], ["\uf0d8", "➢"], ["\uf0fc", "✔"], ["\uf0e0", "•"],
    ["○", "○"], ["-", "-"], ["■", "■"],
  ])("%j is drawn as %s", (text, shown) => {
    expect(bulletText(text)).toBe(shown);
  });
});
