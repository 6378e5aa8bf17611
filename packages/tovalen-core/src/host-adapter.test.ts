import { describe, expect, it } from "vitest";

import { annotationStoreKey } from "./host-adapter";

describe("annotationStoreKey", () => {
  it.each([
    { name: "the empty path", path: "", key: "tovalen:annot:0" },
    { name: "a (97)", path: "a", key: "tovalen:annot:2p" },
    { name: "ab (31 × 97 + 98 = 3105)", path: "ab", key: "tovalen:annot:2e9" },
    { name: "U+1F600 hashes its two surrogates", path: "\u{1F600}", key: "tovalen:annot:11zz7" },
    // h = 3050155882, past 2^31: written unsigned, no minus sign.
    { name: "a Chinese path whose hash wraps past 2^31", path: "/home/用户/报告.docx", key: "tovalen:annot:1efzfca" },
  ])("$name", ({ path, key }) => {
    expect(annotationStoreKey(path)).toBe(key);
  });

  it("binds the content hash when there is one, and only then", () => {
    expect(annotationStoreKey("/a.md", undefined)).toBe(annotationStoreKey("/a.md"));
    expect(annotationStoreKey("/a.md", "")).toBe(annotationStoreKey("/a.md"));
    expect(annotationStoreKey("/a.md", "0a")).not.toBe(annotationStoreKey("/a.md"));
    expect(annotationStoreKey("/a.md", "0a")).not.toBe(annotationStoreKey("/a.md", "0b"));
  });

  it("hashes the path, NUL and the hash as one text", () => {
    // "a", NUL, "b": ((97 × 31) + 0) × 31 + 98 = 93315
    expect(annotationStoreKey("a", "b")).toBe(`tovalen:annot:${(93315).toString(36)}`);
  });
});
