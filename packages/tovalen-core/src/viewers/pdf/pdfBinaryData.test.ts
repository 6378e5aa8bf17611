/// <reference types="vite/client" />
import { describe, expect, it } from "vitest";

import { dataUrlBytes, embeddedPdfData, EmbeddedPdfDataFactory, pdfDataLoader } from "./pdfBinaryData";

// Every character map and standard font of the installed library, listed here independently of
// the grouping into chunks.
const INSTALLED = import.meta.glob<string>(
  ["../../../../../node_modules/pdfjs-dist/cmaps/*.bcmap", "../../../../../node_modules/pdfjs-dist/standard_fonts/*.{pfb,ttf}"],
  { query: "?inline", import: "default", eager: true, exhaustive: true },
);
const installed = (folder: string) =>
  Object.entries(INSTALLED)
    .filter(([path]) => path.includes(`/${folder}/`))
    .map(([path, url]) => ({ name: path.slice(path.lastIndexOf("/") + 1), url }));
const CMAPS = installed("cmaps");
const FONTS = installed("standard_fonts");

describe("the character maps and standard fonts carried in the page", () => {
  it("hands pdf.js every file of the installed library, byte for byte", async () => {
    expect(CMAPS.length).toBeGreaterThan(150);
    expect(FONTS.length).toBeGreaterThan(10);
    const factory = new EmbeddedPdfDataFactory();
    const wrong: string[] = [];
    for (const [kind, files] of [["cMapUrl", CMAPS], ["standardFontDataUrl", FONTS]] as const) {
      for (const { name, url } of files) {
        const handed = await factory.fetch({ kind, filename: name });
        const expected = dataUrlBytes(url);
        if (handed.length !== expected.length || handed.some((byte, i) => byte !== expected[i])) wrong.push(name);
      }
    }
    expect(wrong).toEqual([]);
  });

  it("groups the character maps by collection: a Chinese PDF's two maps come in one chunk", () => {
    const loaderOf = (name: string) => pdfDataLoader("cMapUrl", name);
    expect(new Set(CMAPS.map(({ name }) => loaderOf(name))).size).toBe(4);
    expect(loaderOf("UniGB-UCS2-H.bcmap")).toBe(loaderOf("Adobe-GB1-UCS2.bcmap"));
    expect(loaderOf("HKscs-B5-H.bcmap")).toBe(loaderOf("Adobe-CNS1-UCS2.bcmap"));
    expect(loaderOf("H.bcmap")).toBe(loaderOf("Adobe-Japan1-UCS2.bcmap"));
    expect(loaderOf("KSCms-UHC-H.bcmap")).toBe(loaderOf("Adobe-Korea1-UCS2.bcmap"));
  });

  it.each([
    ["cMapUrl", "Identity-H.bcmap"], // pdf.js knows it without a file
    ["cMapUrl", "Foo-H.bcmap"],
    ["cMapUrl", "../cmaps/UniGB-UCS2-H.bcmap"],
    ["cMapUrl", "UniGB-UCS2-H"],
    ["cMapUrl", "FoxitSymbol.pfb"],
    ["standardFontDataUrl", "UniGB-UCS2-H.bcmap"],
    ["standardFontDataUrl", "LICENSE_FOXIT"],
    ["wasmUrl", "openjpeg.wasm"],
  ])("refuses %s %s, which the page does not carry", async (kind, filename) => {
    await expect(embeddedPdfData(kind, filename)).rejects.toThrow(filename);
  });

  it.each([
    ["data:application/octet-stream;base64,AAEC/w==", [0, 1, 2, 255]],
    ["data:font/ttf;base64,", []],
  ])("decodes the inlined file %s", (url, bytes) => {
    expect(Array.from(dataUrlBytes(url))).toEqual(bytes);
  });

  it("refuses a data URL that is not base64", () => {
    expect(() => dataUrlBytes("data:text/plain,abc")).toThrow();
  });
});
