import { describe, expect, it } from "vitest";

import { convertFileSrc, newPreviewId, previewFileSrc } from "./fileUrl";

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

describe("previewFileSrc", () => {
  const id = "0123456789abcdef";

  it("encodes each segment on its own after the preview, so relative names resolve in the file's folder", () => {
    const cases: [string, string][] = [
      ["/home/u/站点 #1/page.html", "asset://localhost/p0123456789abcdef/home/u/%E7%AB%99%E7%82%B9%20%231/page.html"],
      ["/a;b,c'd/%2F?.html", "asset://localhost/p0123456789abcdef/a%3Bb%2Cc'd/%252F%3F.html"],
      ["saved/page.html", "asset://localhost/w0123456789abcdef/saved/page.html"],
      ["page.html", "asset://localhost/w0123456789abcdef/page.html"],
      ["/tmp//x.html", "asset://localhost/p0123456789abcdef/tmp//x.html"],
    ];
    for (const [path, url] of cases) expect(previewFileSrc(path, id)).toBe(url);
    const page = previewFileSrc("/home/u/站点 #1/page.html", id);
    expect(new URL("img/a b.png", page).href).toBe("asset://localhost/p0123456789abcdef/home/u/%E7%AB%99%E7%82%B9%20%231/img/a%20b.png");
    expect(new URL("../css/c.css", page).href).toBe("asset://localhost/p0123456789abcdef/home/u/css/c.css");
  });

  it("keeps the one-component form for a path that segments cannot carry unchanged", () => {
    for (const path of ["../报告/page.html", "/home/u/../x.html", "./page.html", "/home/u/a\\b.html", ""]) {
      expect(previewFileSrc(path, id)).toBe(convertFileSrc(path));
    }
  });

  it("draws a fresh id of 16 hexadecimal digits each time", () => {
    const ids = new Set(Array.from({ length: 50 }, () => newPreviewId()));
    expect(ids.size).toBe(50);
    for (const drawn of ids) expect(drawn).toMatch(/^[0-9a-f]{16}$/);
  });
});
