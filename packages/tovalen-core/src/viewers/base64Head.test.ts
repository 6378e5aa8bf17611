import { describe, expect, it } from "vitest";

import { base64Head, HEAD_CHARS } from "./base64Head";

const base64Of = (bytes: number[]) => btoa(String.fromCharCode(...bytes));

describe("base64Head", () => {
  const all = Array.from({ length: 256 }, (_, i) => i);
  it.each([
    ["every byte value", base64Of(all), all],
    ["a last group cut short is left out", base64Of([1, 2, 3, 4, 5, 6]).slice(0, 7), [1, 2, 3]],
    ["padding", base64Of([0xff, 0xd8, 0xff, 0xe0]), [0xff, 0xd8, 0xff, 0xe0]],
    ["nothing", "", []],
  ])("%s", (_, base64, bytes) => {
    expect(Array.from(base64Head(base64)!)).toEqual(bytes);
  });

  it("reads no more than its head of a long picture", () => {
    const long = btoa("\x07".repeat(HEAD_CHARS));
    const head = base64Head(long)!;
    expect(head.length).toBe((HEAD_CHARS / 4) * 3);
    expect(head.every((byte) => byte === 7)).toBe(true);
  });

  it("answers null for text that is no base64", () => {
    expect(base64Head("ab*d")).toBeNull();
  });
});
