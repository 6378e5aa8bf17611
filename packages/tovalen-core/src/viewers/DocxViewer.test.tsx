// @vitest-environment jsdom
// The Word viewer around its conversion: a busy line while the converter runs, the document put
// into the column in pieces until it is whole, and the same buffer shown again (a workspace
// switch within one opening) at once, without converting it again.
import { zipSync } from "fflate";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import "../testing/renderHook";
import type { TovalenDocument } from "../document-model";
import DocxViewer from "./DocxViewer";
import type { ViewerProps } from "./types";

const text = (s: string) => new TextEncoder().encode(s);
const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

function wordFile(paragraphs: number): ArrayBuffer {
  const body = Array.from({ length: paragraphs }, (_, i) => `<w:p><w:r><w:t>段落 ${i + 1}</w:t></w:r></w:p>`).join("");
  return zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    "word/document.xml": text(`<w:document ${W}><w:body>${body}</w:body></w:document>`),
  }).buffer as ArrayBuffer;
}

function show(bytes: ArrayBuffer, renderOverlay: ViewerProps["renderOverlay"] = () => null) {
  const container = document.createElement("div");
  const root = createRoot(container);
  const onUnitsResolved = vi.fn();
  const doc: TovalenDocument = { docId: "/a/报告.docx", sourcePath: "/a/报告.docx", format: "docx", units: [] };
  act(() => root.render(<DocxViewer doc={doc} bytes={bytes} activeUnitId="" onUnitsResolved={onUnitsResolved} renderOverlay={renderOverlay} />));
  const column = () => container.querySelector("[data-docx-column]")!;
  return {
    container,
    column,
    onUnitsResolved,
    busy: () => container.querySelector("[data-docx-busy]")?.textContent ?? null,
    whole: async () => {
      for (let i = 0; i < 500 && column().getAttribute("data-docx-column") !== "whole"; i++) {
        await act(async () => {
          await new Promise((resolve) => setTimeout(resolve, 10));
        });
      }
      expect(column().getAttribute("data-docx-column")).toBe("whole");
    },
    unmount: () => act(() => root.unmount()),
  };
}

describe("DocxViewer", () => {
  it("shows a busy line while converting, then the whole document in pieces, and the same buffer again at once", async () => {
    const bytes = wordFile(100);
    const first = show(bytes);
    expect(first.busy()).toBe("正在转换 Word 文档…（已用 0 秒）");
    await first.whole();
    expect(first.busy()).toBeNull();
    const pieces = Array.from(first.column().children);
    expect(pieces.map((piece) => [piece.tagName, piece.getAttributeNames(), piece.children.length])).toEqual([
      ["DIV", ["data-docx-piece"], 32], ["DIV", ["data-docx-piece"], 32], ["DIV", ["data-docx-piece"], 32], ["DIV", ["data-docx-piece"], 4],
    ]);
    expect(first.column().querySelectorAll("p").length).toBe(100);
    expect(first.column().lastElementChild!.lastElementChild!.outerHTML).toBe("<p>段落 100</p>");
    const unit = first.onUnitsResolved.mock.calls.at(-1)![0][0];
    expect(unit).toMatchObject({ id: "document:1", label: "Word 文档" });
    expect(unit.text).toMatch(/^段落 1 段落 2 .* 段落 100$/);
    first.unmount();

    // Shown again from the same buffer: no busy line at any time and its unit at once.
    const again = show(bytes);
    expect(again.busy()).toBeNull();
    expect(again.onUnitsResolved).toHaveBeenCalledWith([unit]);
    await again.whole();
    expect(again.column().querySelectorAll("p").length).toBe(100);
    again.unmount();

    // Another read of the file is converted on its own.
    const reread = show(bytes.slice(0));
    expect(reread.busy()).not.toBeNull();
    await reread.whole();
    reread.unmount();
  }, 60_000);

  it("puts nothing into the scroller after the column when the conversion ends: the overlay's layer is there from the start", async () => {
    const shown = show(wordFile(40), (unitId) => <span data-test-overlay={unitId} />);
    const scroller = shown.column().parentElement!;
    const [column, layer] = Array.from(scroller.children);
    expect(column).toBe(shown.column());
    expect(layer).toBeDefined();
    expect(scroller.querySelector("[data-test-overlay]")).toBeNull();
    await shown.whole();
    expect(Array.from(scroller.children)).toHaveLength(2);
    expect(scroller.children[0]).toBe(column);
    expect(scroller.children[1]).toBe(layer);
    expect(layer!.querySelector("[data-test-overlay]")).not.toBeNull();
    shown.unmount();
  }, 60_000);

  it("shows the converter's failure in place of the document", async () => {
    const shown = show(text("not a package").buffer as ArrayBuffer);
    for (let i = 0; i < 200 && !shown.container.querySelector("[data-viewer-failure]"); i++) {
      await act(async () => {
        await new Promise((resolve) => setTimeout(resolve, 10));
      });
    }
    expect(shown.container.querySelector("[data-viewer-failure]")!.textContent).toMatch(/^Word 解析失败：ZipFormatError: /);
    shown.unmount();
  }, 60_000);
});
