// @vitest-environment jsdom
// The web page, image and fallback viewers' own markup; image placement is tested in the window.
import { act, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import "../testing/renderHook";
import type { TovalenDocument } from "../document-model";
import HtmlViewer from "./HtmlViewer";
import ImageViewer from "./ImageViewer";
import { HTML_PREVIEW_MAX_BYTES } from "./pageBounds";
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

  it("decodes a large photo off the page's thread and never hands it to an image element, its size the header's, turned", () => {
    // The head of a JPEG turned a quarter by its EXIF data (big-endian, orientation 6), stored 8160 × 6120.
    const segment = (marker: number, body: number[]) => [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body];
    const exif = [0x45, 0x78, 0x69, 0x66, 0, 0, 0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
    const frame = [8, 6120 >> 8, 6120 & 0xff, 8160 >> 8, 8160 & 0xff, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0];
    const bytes = new Uint8Array([0xff, 0xd8, ...segment(0xe1, exif), ...segment(0xc0, frame), 0xff, 0xda, 0, 2]).buffer;
    vi.stubGlobal("Worker", class {
      postMessage() {}
      terminate() {}
    });
    vi.stubGlobal("createImageBitmap", () => Promise.reject(new Error("not in this test")));
    const loads: string[] = [];
    const src = vi.spyOn(HTMLImageElement.prototype, "src", "set").mockImplementation((url: string) => void loads.push(url));
    try {
      const shown = render(ImageViewer, { doc: docAt("/pics/IMG_0001.jpg", "image"), bytes, srcUrl: "asset://localhost/p0123456789abcdef/x" });
      const picture = shown.container.querySelector<HTMLCanvasElement>("canvas[data-picture]")!;
      expect([picture.dataset.naturalWidth, picture.dataset.naturalHeight]).toEqual(["6120", "8160"]);
      expect(shown.container.querySelector("img")).toBeNull();
      expect(loads).toEqual([]);
      shown.unmount();
    } finally {
      src.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it("tells a picture the web view cannot decode and offers the default program", () => {
    const openExternal = vi.fn(() => Promise.resolve());
    const shown = render(ImageViewer, { doc: docAt("/pics/damaged.jpg", "image"), srcUrl: "asset://localhost/d", openExternal });
    act(() => shown.container.querySelector("img")!.dispatchEvent(new Event("error")));
    expect(shown.container.querySelector("img")).toBeNull();
    expect(shown.container.querySelector("[data-viewer-failure]")!.firstElementChild!.textContent).toBe(
      "图片解析失败：PictureDecodeError: 网页视图无法解码这张图片",
    );
    expect(shown.container.querySelector("button")!.textContent).toBe("用默认程序打开");
    expect(shown.onUnitsResolved).not.toHaveBeenCalled();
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

  it("shows a page past what it looks through as text from the page's start, with the whole page's size", () => {
    const start = page(262144);
    const shown = render(HtmlViewer, { doc: docAt("/docs/huge.html", "html"), srcUrl: "asset://localhost/x", bytes: start, fileSize: 100 << 20 });
    expect(shown.container.querySelector("iframe")).toBeNull();
    expect(shown.container.querySelector("[data-page-as-text]")!.textContent).toBe("网页过大（100 MB），超过网页预览上限 8 MB，以下按文本显示。");
    expect(shown.container.querySelector("pre")!.textContent!.endsWith("aaa\n\n…（文件过大，仅显示前 256KB）")).toBe(true);
    shown.unmount();
  });

  // A page saved as one file: its bulk is pictures, which the window counts as pictures.
  const singleFile = (picture: number, text: number) => {
    const head = new TextEncoder().encode("<p>相册</p><img src=\"data:image/png;base64,");
    const tail = new TextEncoder().encode("\">");
    const bytes = new Uint8Array(head.length + picture + tail.length + text).fill(0x61);
    bytes.set(head);
    bytes.fill(0x41, head.length, head.length + picture);
    bytes.set(tail, head.length + picture);
    return bytes.buffer;
  };

  it.each([
    ["a page of 8.6 MB whose bulk is an embedded picture is framed", singleFile(8_400_000, 200_000), false],
    ["a page whose text alone passes the bound is shown as text", singleFile(1_000_000, HTML_PREVIEW_MAX_BYTES), true],
  ])("%s", (_, bytes, asText) => {
    const shown = render(HtmlViewer, { doc: docAt("/docs/album.html", "html"), srcUrl: "asset://localhost/x", bytes });
    expect(shown.container.querySelector("iframe") === null).toBe(asText);
    shown.unmount();
  });
});

describe("HtmlViewer past its elements", () => {
  const repeated = (unit: string, times: number) => new TextEncoder().encode(unit.repeat(times)).buffer;

  it.each([
    ["50,000 elements are framed", repeated("<p>x</p>", 50_000), null],
    ["one more is shown as text", repeated("<p>x</p>", 50_001), "网页元素过多（50001 个），超过网页预览上限 50000 个，以下按文本显示。"],
    ["5,000 pictures are framed", repeated('<IMG src="dot.png">', 5_000), null],
    ["more pictures are shown as text", repeated("<img\nsrc=d.png><image href=d.png/>", 2_501),
     "网页图片过多（5002 张），超过网页预览上限 5000 张，以下按文本显示。"],
    // Only <imgs> opens an element here, and it is no picture.
    ["what only looks like a tag is no element", repeated("a < b <1 </p> <!-- --> <imgs>", 30_000), null],
  ])("%s", (_, bytes, notice) => {
    const shown = render(HtmlViewer, { doc: docAt("/docs/many.html", "html"), srcUrl: "asset://localhost/x", bytes });
    expect(shown.container.querySelector("iframe") === null).toBe(notice !== null);
    expect(shown.container.querySelector("[data-page-as-text]")?.textContent ?? null).toBe(notice);
    shown.unmount();
  });
});

describe("HtmlViewer's refused pictures and fonts", () => {
  it.each([
    [{ pictures: 4, fonts: 0 }, "网页中有 4 张图片超过预览上限，未显示", null],
    [{ pictures: 0, fonts: 1 }, null, "网页中有 1 个字体文件超过预览上限，以窗口字体显示"],
    [{ pictures: 2, fonts: 3 }, "网页中有 2 张图片超过预览上限，未显示", "网页中有 3 个字体文件超过预览上限，以窗口字体显示"],
  ])("tells what the host refused the page (%o), asked once the page has loaded", async (count, pictures, fonts) => {
    vi.useFakeTimers();
    try {
      let refused = { pictures: 0, fonts: 0 };
      const leftOut = vi.fn(() => Promise.resolve(refused));
      const shown = render(HtmlViewer, { doc: docAt("/docs/trip.html", "html"), srcUrl: "asset://localhost/x", leftOut });
      await act(async () => void (await vi.advanceTimersByTimeAsync(10_000)));
      expect(leftOut).not.toHaveBeenCalled();
      refused = count;
      act(() => shown.container.querySelector("iframe")!.dispatchEvent(new Event("load")));
      await act(async () => void (await vi.advanceTimersByTimeAsync(10_000)));
      expect(leftOut).toHaveBeenCalledTimes(3);
      expect(shown.container.querySelector("[data-pictures-refused]")?.textContent ?? null).toBe(pictures);
      expect(shown.container.querySelector("[data-fonts-refused]")?.textContent ?? null).toBe(fonts);
      expect(shown.container.querySelector("iframe")).not.toBeNull();
      shown.unmount();
    } finally {
      vi.useRealTimers();
    }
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
