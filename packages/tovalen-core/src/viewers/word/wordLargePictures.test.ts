// @vitest-environment jsdom
// A Word document's pictures as they are inserted where the page decodes in a worker: those past
// 2 megapixels become canvases laid out and held at the size they are shown, turned as their
// EXIF data says, each decoded once in document order; the others stay pictures of their own.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { PictureQueue } from "../pictureDecoder";
import { sanitizeDocxFragment, sanitizeDocxHtml } from "./wordHtml";
import { ColumnPictures } from "./wordLargePictures";

const u16 = (v: number) => [v >> 8, v & 0xff];
const u32 = (v: number) => [v >>> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
const segment = (marker: number, body: number[]) => [0xff, marker, ...u16(body.length + 2), ...body];

/** The header of a JPEG of `width` × `height`, with an EXIF orientation when given, as a data: URL. */
function jpeg(width: number, height: number, orientation?: number): string {
  const exif = orientation
    ? segment(0xe1, [...ascii("Exif\0\0MM"), ...u16(42), ...u32(8), ...u16(1), ...u16(0x0112), ...u16(3), ...u32(1), ...u16(orientation), 0, 0, ...u32(0)])
    : [];
  const frame = segment(0xc0, [8, ...u16(height), ...u16(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
  return dataUrl("image/jpeg", [0xff, 0xd8, ...exif, ...frame, 0xff, 0xda, 0, 2, 0x55, 0xff, 0xd9]);
}

function png(width: number, height: number): string {
  return dataUrl("image/png", [0x89, ...ascii("PNG\r\n\x1a\n"), ...u32(13), ...ascii("IHDR"), ...u32(width), ...u32(height), 8, 6, 0, 0, 0, 0, 0, 0, 0]);
}

const dataUrl = (type: string, bytes: number[]) => `data:${type};base64,${btoa(String.fromCharCode(...bytes))}`;

/** A queue that answers each request with a bitmap of the size asked for, and records the requests. */
function recordingQueue() {
  const asked: { picture: string; width: number; height: number }[] = [];
  const closed = { count: 0 };
  const queue = {
    scaled: (picture: string, width: number, height: number) => {
      asked.push({ picture, width, height });
      return Promise.resolve({ width, height, close: () => undefined });
    },
    close: () => void closed.count++,
  } as unknown as PictureQueue;
  return { queue, asked, closed };
}

describe("ColumnPictures", () => {
  beforeEach(() => {
    vi.stubGlobal("Worker", class {});
    vi.stubGlobal("createImageBitmap", () => Promise.reject(new Error("not in this test")));
    vi.stubGlobal("devicePixelRatio", 2);
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    // picture, shown as a canvas of CSS width × held device pixels, or kept as a picture
    ["a 50 MP photo, wider than the column", jpeg(8160, 6120), { css: 8160, held: [1512, 1134] }],
    ["a photo turned a quarter by its EXIF data", jpeg(4000, 3000, 6), { css: 3000, held: [1512, 2016] }],
    ["a large picture narrower than the column", png(600, 5000), { css: 600, held: [1200, 10000] }],
    ["a photo of 2 MP", jpeg(1600, 1250), null],
    ["a picture whose header says nothing", "data:image/jpeg;base64,AAAA", null],
  ])("%s", async (_, src, expected) => {
    const { queue, asked } = recordingQueue();
    const pictures = new ColumnPictures(() => queue, () => 756);
    const piece = sanitizeDocxFragment(`<p>前</p><p><img src="${src}" alt="照片" /></p>`, pictures);
    pictures.replaceSetAside(piece);
    await Promise.resolve();
    const canvas = piece.querySelector("canvas");
    if (expected === null) {
      expect(canvas).toBeNull();
      expect(piece.querySelector("img")!.getAttribute("src")).toBe(src);
      expect(asked).toEqual([]);
      return;
    }
    expect(piece.querySelector("img")).toBeNull();
    expect([canvas!.style.width, canvas!.style.maxWidth, canvas!.style.height]).toEqual([`${expected.css}px`, "100%", "auto"]);
    expect([canvas!.width, canvas!.height]).toEqual(expected.held);
    expect(canvas!.getAttribute("aria-label")).toBe("照片");
    expect(asked).toEqual([{ picture: src, width: expected.held[0], height: expected.held[1] }]);
  });

  it("asks one worker for the pictures in document order and ends it with the column", () => {
    const { queue, asked, closed } = recordingQueue();
    const made = vi.fn(() => queue);
    const pictures = new ColumnPictures(made, () => 756);
    const sources = [jpeg(4000, 3000), jpeg(6000, 4000), png(3000, 3000)];
    for (const piece of [sources.slice(0, 2), sources.slice(2)]) {
      pictures.replaceSetAside(sanitizeDocxFragment(piece.map((src) => `<p><img src="${src}"></p>`).join(""), pictures));
    }
    expect(asked.map((request) => request.picture)).toEqual(sources);
    expect(made).toHaveBeenCalledTimes(1);
    pictures.close();
    expect(closed.count).toBe(1);
  });

  it("sets nothing aside in the HTML it answers as text, nor where no worker can decode", () => {
    const src = jpeg(8160, 6120);
    expect(sanitizeDocxHtml(`<img src="${src}">`)).toBe(`<img src="${src}">`);
    vi.unstubAllGlobals(); // this page has no worker
    const { queue } = recordingQueue();
    const piece = sanitizeDocxFragment(`<p><img src="${src}"><img alt="x" src="${png(10, 10)}"></p>`, new ColumnPictures(() => queue, () => 756));
    expect(Array.from(piece.querySelectorAll("img"), (img) => img.getAttribute("src"))).toEqual([src, png(10, 10)]);
  });

  it("puts back the pictures it took out of the HTML, each where it was, whatever surrounds them", () => {
    const { queue } = recordingQueue();
    const small = [png(10, 10), jpeg(20, 20)];
    // The converter writes a quote in a text as it is.
    const html = `<p>正文 src="data:image/ 的"引号"</p><p><img alt="甲" src="${small[0]}" /><a href="#n"><img src="${small[1]}" alt="乙" /></a></p>`;
    const piece = sanitizeDocxFragment(html, new ColumnPictures(() => queue, () => 756));
    expect(piece.querySelector("p")!.textContent).toBe('正文 src="data:image/ 的"引号"');
    expect(Array.from(piece.querySelectorAll("img"), (img) => [img.alt, img.getAttribute("src")])).toEqual([["甲", small[0]], ["乙", small[1]]]);
  });
});
