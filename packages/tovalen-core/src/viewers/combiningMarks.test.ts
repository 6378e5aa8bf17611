import { describe, expect, it } from "vitest";

import { capCombiningMarks, MAX_MARKS } from "./combiningMarks";

const marks = (n: number, mark = "\u0301") => mark.repeat(n);

describe("capCombiningMarks", () => {
  it.each([
    ["plain text", "abc\n中文", "abc\n中文"],
    ["as many marks as shown", `e${marks(MAX_MARKS)}x`, `e${marks(MAX_MARKS)}x`],
    ["a Devanagari syllable", "क्षि", "क्षि"],
  ])("leaves %s as it is", (_, text, shown) => {
    expect(capCombiningMarks(text)).toBe(shown);
  });

  it("cuts each long run to the first marks and counts the rest, marks outside the basic plane included", () => {
    const astral = "\u{1D167}"; // a combining mark of two code units
    const text = `a${marks(MAX_MARKS + 1)}b${marks(300_000, astral)}c`;
    expect(capCombiningMarks(text)).toBe(
      `a${marks(MAX_MARKS)}b${marks(MAX_MARKS, astral)}c\n\n…（每个字符最多显示 ${MAX_MARKS} 个组合符号，已省略 ${1 + 300_000 - MAX_MARKS} 个）`,
    );
  });
});
