import { describe, expect, it } from "vitest";

import { detectFormat, loadViewer, refusalReason, REFUSED_EXTENSIONS } from "./registry";

describe("detectFormat", () => {
  it.each([
    ["Report.PDF", "pdf"],
    ["backup.tar.gz", "archive-external"],
    ["deck.pptx", "pptx-outline"],
    ["photo.JPEG", "image"],
    ["page.htm", "html"],
    ["notes.md", "text"],
    ["data.json", "text"],
    ["book.epub", "archive"],
    ["layers.psd", "psd"],
    ["part.glb", "model3d"],
    ["plan.dxf", "cad2d"],
    // Outside the table: shown as text, the legacy Office files too.
    ["notes.foo", "text"],
    ["trailing.", "text"],
    ["legacy.doc", "text"],
    ["OLD.XLS", "text"],
    // A name without a dot is its own extension.
    ["pdf", "pdf"],
    ["README", "text"],
  ])("%s → %s", (name, format) => {
    expect(detectFormat(name)).toBe(format);
  });
});

describe("refusalReason", () => {
  it.each([
    ["OLD.DOC", REFUSED_EXTENSIONS.doc],
    ["sheet.xls", "旧版 .xls 是二进制格式，请先另存为 .xlsx。"],
    ["deck.Ppt", "旧版 .ppt 是二进制格式，请先另存为 .pptx。"],
    ["old.docx", undefined],
    ["old.doc.bak", undefined],
    ["constructor", undefined],
    ["x.toString", undefined],
  ])("%s", (name, reason) => {
    expect(refusalReason(name)).toBe(reason);
  });
});

describe("loadViewer", () => {
  it("gives one component per format, and two formats of one module two components", () => {
    expect(loadViewer("pdf")).toBe(loadViewer("pdf"));
    expect(loadViewer("model3d")).not.toBe(loadViewer("cad2d"));
    expect(loadViewer("unsupported")).not.toBe(loadViewer("archive-external"));
  });
});
