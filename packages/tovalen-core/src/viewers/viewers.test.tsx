// @vitest-environment jsdom
// The web page, image and fallback viewers' own markup; image placement is tested in the window.
import { act, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import "../testing/renderHook";
import type { TovalenDocument } from "../document-model";
import HtmlViewer, { HTML_PREVIEW_MAX_BYTES } from "./HtmlViewer";
import ImageViewer from "./ImageViewer";
import type { ViewerProps } from "./types";
import UnsupportedViewer from "./UnsupportedViewer";

function render(Viewer: ComponentType<ViewerProps>, props: Partial<ViewerProps> & { doc: TovalenDocument }) {
  const container = document.createElement("div");
  const root = createRoot(container);
  const onUnitsResolved = vi.fn();
  act(() =>
    root.render(
      <Viewer bytes={new ArrayBuffer(1)} activeUnitId="document:1" onUnitsResolved={onUnitsResolved} renderOverlay={() => null} {...props} />,
    ),
  );
  return { container, onUnitsResolved, unmount: () => act(() => root.unmount()) };
}

const docAt = (sourcePath: string, format: TovalenDocument["format"]): TovalenDocument => ({ docId: sourcePath, sourcePath, format, units: [] });

describe("HtmlViewer", () => {
  it("frames the host's file URL with the empty sandbox and reports the web page unit with its size", () => {
    const url = "asset://localhost/%2Fdocs%2Fpage.html";
    const shown = render(HtmlViewer, { doc: docAt("/docs/page.html", "html"), srcUrl: url });
    const frame = shown.container.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe(url);
    expect(frame.getAttribute("sandbox")).toBe("");
    expect(frame.title).toBe("html-preview");
    expect(shown.onUnitsResolved).toHaveBeenCalledWith([
      { id: "document:1", kind: "document", index: 0, label: "网页", renderSize: { width: 0, height: 0 } },
    ]);
    shown.unmount();
  });
});

/** The first bytes of a PNG file declaring `width` × `height` pixels. */
function pngHeader(width: number, height: number): ArrayBuffer {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes.buffer;
}

describe("ImageViewer", () => {
  it("refuses a picture whose header declares more pixels than the bound, before anything decodes it", () => {
    const openExternal = vi.fn(() => Promise.resolve());
    const url = "asset://localhost/%2Fpics%2Fgiant.png";
    const shown = render(ImageViewer, { doc: docAt("/pics/giant.png", "image"), bytes: pngHeader(20000, 20000), srcUrl: url, openExternal });
    expect(shown.container.querySelector("img")).toBeNull();
    expect(shown.container.querySelector("[data-viewer-failure]")!.firstElementChild!.textContent).toBe(
      "图片解析失败：PictureTooLargeError: 图片 20000×20000 共 400000000 像素，超过预览上限 100000000 像素",
    );
    expect(shown.container.querySelector("button")!.textContent).toBe("用默认程序打开");
    expect(shown.onUnitsResolved).not.toHaveBeenCalled();
    shown.unmount();
  });

  it.each([
    ["a picture at the bound", pngHeader(10000, 10000)],
    ["bytes of no known picture format", new TextEncoder().encode("<svg/>").buffer],
  ])("shows %s by its URL", (_, bytes) => {
    const url = "asset://localhost/%2Fpics%2Fa.png";
    const shown = render(ImageViewer, { doc: docAt("/pics/a.png", "image"), bytes, srcUrl: url });
    expect(shown.container.querySelector("img")!.getAttribute("src")).toBe(url);
    expect(shown.container.querySelector("[data-viewer-failure]")).toBeNull();
    shown.unmount();
  });
});

describe("HtmlViewer past its bound", () => {
  const page = (size: number) => {
    const bytes = new Uint8Array(size).fill(0x61);
    bytes.set(new TextEncoder().encode("<p>大网页</p>"));
    return bytes.buffer;
  };

  it.each([
    ["exactly the bound is framed", HTML_PREVIEW_MAX_BYTES, false],
    ["a byte more is shown as text", HTML_PREVIEW_MAX_BYTES + 1, true],
  ])("%s", (_, size, asText) => {
    const shown = render(HtmlViewer, { doc: docAt("/docs/big.html", "html"), srcUrl: "asset://localhost/x", bytes: page(size) });
    expect(shown.container.querySelector("iframe") === null).toBe(asText);
    if (asText) {
      expect(shown.container.querySelector("[data-page-as-text]")!.textContent).toBe(
        "网页过大（9 MB），超过网页预览上限 8 MB，以下按文本显示。",
      );
      const text = shown.container.querySelector("pre")!.textContent!;
      expect(text.startsWith("<p>大网页</p>aaa")).toBe(true);
      expect(text.endsWith("…（文件过大，仅显示前 256KB）")).toBe(true);
      expect(shown.onUnitsResolved).toHaveBeenCalledWith([{ id: "document:1", kind: "document", index: 0, label: "文本" }]);
    }
    shown.unmount();
  });
});

describe("UnsupportedViewer", () => {
  it.each([
    ["/backup/backup.rar", "Tovalen 暂不支持预览这个格式（rar）"],
    ["/backup/ARCHIVE.7Z", "Tovalen 暂不支持预览这个格式（7Z）"],
    ["README", "Tovalen 暂不支持预览这个格式（README）"],
  ])("%s", (path, line) => {
    const shown = render(UnsupportedViewer, { doc: docAt(path, "archive-external") });
    expect(shown.container.textContent).toBe(line);
    expect(shown.onUnitsResolved).toHaveBeenCalledWith([{ id: "document:1", kind: "document", index: 0, label: "不支持预览" }]);
    shown.unmount();
  });

  it("offers the default program when the panel passes it, without waiting for it", () => {
    const openExternal = vi.fn(() => Promise.reject(new Error("no program")));
    const shown = render(UnsupportedViewer, { doc: docAt("/a.rar", "archive-external"), openExternal });
    const button = shown.container.querySelector("button")!;
    expect(button.textContent).toBe("用默认程序打开");
    act(() => button.click());
    expect(openExternal).toHaveBeenCalledOnce();
    shown.unmount();
  });
});
