import { describe, expect, it } from "vitest";

import { convertFileSrc } from "./fileUrl";

describe("convertFileSrc", () => {
  it("percent-encodes the whole path as one component", () => {
    const cases: [string, string][] = [
      ["/home/u/a b.png", "asset://localhost/%2Fhome%2Fu%2Fa%20b.png"],
      ["D:\\docs\\合同.docx", "asset://localhost/D%3A%5Cdocs%5C%E5%90%88%E5%90%8C.docx"],
      ["-_.!~*'()", "asset://localhost/-_.!~*'()"],
      ["#?%&+", "asset://localhost/%23%3F%25%26%2B"],
    ];
    for (const [path, url] of cases) expect(convertFileSrc(path)).toBe(url);
  });
});
