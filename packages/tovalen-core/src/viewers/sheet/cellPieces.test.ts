import { describe, expect, it } from "vitest";

import { cellPieces, PIECE_CHARS } from "./cellPieces";

const N = PIECE_CHARS;
const a = (n: number) => "a".repeat(n);

describe("cellPieces", () => {
  // Each case: the text, and the lengths of its pieces.
  it.each([
    ["a short text", "short", [5]],
    ["a text of exactly one piece", a(N), [N]],
    ["a text one past a piece", a(N + 1), [N, 1]],
    ["the 32,767 characters of a cut cell", a(32_767), [N, N, N, 32_767 - 3 * N]],
    ["a pair of code units across the end", a(N - 1) + "😀" + a(3), [N - 1, 5]],
    ["a letter and its marks across the end", a(N - 2) + "e\u0301\u0302" + a(3), [N - 2, 6]],
    ["a joined pair of emoji across the end", a(N - 3) + "👩\u200d👩" + a(2), [N - 3, 7]],
    ["a run of marks longer than the end moves back", "e" + "\u0301".repeat(N + 10), [N, 11]],
    ["a run of astral marks cut between pairs", a(1) + "𝅥".repeat(N), [N - 1, N, 2]],
  ])("%s", (_, text, lengths) => {
    const pieces = cellPieces(text);
    expect(pieces.map((p) => p.length)).toEqual(lengths);
    expect(pieces.join("")).toBe(text);
  });
});
