import { describe, expect, it } from "vitest";

import { pieceHeightEstimate, textPieces } from "./textPieces";

describe("textPieces", () => {
  const cases: { name: string; text: string; limit: number; pieces: string[] }[] = [
    { name: "an empty text is one empty piece", text: "", limit: 8, pieces: [""] },
    { name: "a text within the limit is whole", text: "abcdefgh", limit: 8, pieces: ["abcdefgh"] },
    { name: "a piece ends after the last line break of its second half", text: "abcde\nfghij\nk", limit: 8, pieces: ["abcde\n", "fghij\nk"] },
    { name: "a line break in the first half is not used", text: "ab\ncdefghijkl", limit: 8, pieces: ["ab\ncdefg", "hijkl"] },
    { name: "a long line is cut at the limit", text: "a".repeat(20), limit: 8, pieces: ["a".repeat(8), "a".repeat(8), "a".repeat(4)] },
    { name: "a surrogate pair is never split", text: "abcdefg😀xyz", limit: 8, pieces: ["abcdefg", "😀xyz"] },
    { name: "blank lines stay where they were", text: "abcde\n\n\nfgh", limit: 8, pieces: ["abcde\n\n\n", "fgh"] },
  ];
  it.each(cases)("$name", ({ text, limit, pieces }) => {
    const got = textPieces(text, limit);
    expect(got).toEqual(pieces);
    expect(got.join("")).toBe(text);
  });

  it("keeps every piece of a large mixed text within the limit and loses nothing", () => {
    const line = (i: number) => `第${i}行 ${"内容".repeat(i % 97)}😀`;
    const text = Array.from({ length: 3000 }, (_, i) => line(i)).join("\n");
    const pieces = textPieces(text);
    expect(pieces.join("")).toBe(text);
    expect(pieces.length).toBeGreaterThan(1);
    for (const piece of pieces) {
      expect(piece.length).toBeLessThanOrEqual(8192);
      expect(piece.length).toBeGreaterThan(0);
    }
  });
});

describe("pieceHeightEstimate", () => {
  it("counts lines, a long one as the lines it wraps into", () => {
    expect(pieceHeightEstimate("a")).toBe(20);
    expect(pieceHeightEstimate("a\nb\nc")).toBe(59);
    expect(pieceHeightEstimate("x".repeat(1200))).toBe(195);
  });
});
