import { describe, expect, it } from "vitest";

import { PICTURE_PIXEL_LIMIT } from "./pictureBudget";
import { svgEmbeddedPixels, svgRefusal } from "./svgPictures";

const u32be = (n: number) => [n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
/** The start of a PNG of width × height, as base64. */
const png64 = (width: number, height: number) =>
  btoa(String.fromCharCode(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...u32be(13), ...[..."IHDR"].map((c) => c.charCodeAt(0)), ...u32be(width), ...u32be(height), 8, 6, 0, 0, 0, ...u32be(0)));
const svg = (...hrefs: string[]) =>
  new TextEncoder().encode(`<svg xmlns="http://www.w3.org/2000/svg">${hrefs.map((href) => `<image href="${href}"/>`).join("")}</svg>`);

describe("svgEmbeddedPixels", () => {
  it("counts each embedded picture's pixels, base64 broken over lines included, and skips what it cannot read", () => {
    const broken = png64(1000, 1000).replace(/(.{8})/g, "$1\n  ");
    const bytes = svg(`data:image/png;base64,${png64(100, 200)}`, `DATA:image/png;base64,${broken}`, "data:image/png;base64,!!", "a.png", "data:text/plain;base64,QUJD");
    expect(svgEmbeddedPixels(bytes)).toEqual({ pictures: 2, pixels: 100 * 200 + 1000 * 1000 });
  });
});

describe("svgRefusal", () => {
  it("refuses a drawing whose embedded pictures pass the bound together, and takes one at it", () => {
    const half = `data:image/png;base64,${png64(10_000, 5_000)}`;
    expect(svgRefusal(svg(half, half))).toBeNull();
    expect(svgRefusal(svg(half, half, `data:image/png;base64,${png64(1, 1)}`))).toBe(
      `SVG 图片内嵌 3 张图片共 ${PICTURE_PIXEL_LIMIT + 1} 像素，超过预览上限 ${PICTURE_PIXEL_LIMIT} 像素`,
    );
    expect(svgRefusal(svg())).toBeNull();
  });
});
