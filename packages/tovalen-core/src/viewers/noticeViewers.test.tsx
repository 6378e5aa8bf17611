// @vitest-environment jsdom
// What the archive and outline viewers show without reading a package: the archive size guard,
// the lines for an archive of an unreadable method or of no entries, the legacy presentation
// notice and the outline's failure line.
import { zipSync } from "fflate";
import { act, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import "../testing/renderHook";
import type { TovalenDocument } from "../document-model";
import OfficeOutlineViewer from "./OfficeOutlineViewer";
import type { ViewerProps } from "./types";
import ZipViewer from "./ZipViewer";
import { SIZE_GUARD } from "./zip/archiveListing";

function render(Viewer: ComponentType<ViewerProps>, sourcePath: string, bytes: ArrayBuffer, extra: Partial<ViewerProps> = {}) {
  const container = document.createElement("div");
  const root = createRoot(container);
  const onUnitsResolved = vi.fn();
  const doc: TovalenDocument = { docId: sourcePath, sourcePath, format: "archive", units: [] };
  act(() =>
    root.render(<Viewer doc={doc} bytes={bytes} activeUnitId="" onUnitsResolved={onUnitsResolved} renderOverlay={() => null} {...extra} />),
  );
  return { container, onUnitsResolved, unmount: () => act(() => root.unmount()) };
}

describe("ZipViewer's size guard", () => {
  it.each([
    ["exactly the guard is read", SIZE_GUARD, false],
    ["a byte above the guard is not", SIZE_GUARD + 1, true],
  ])("an archive of %s", (_, size, tooLarge) => {
    const shown = render(ZipViewer, "/a/big.zip", new ArrayBuffer(size));
    if (tooLarge) {
      expect(shown.container.textContent).toBe("文件过大（>50MB），未展开列表预览。");
      expect(shown.onUnitsResolved).toHaveBeenCalledWith([{ id: "document:1", kind: "document", index: 0, label: "ZIP（文件过大，未展开）" }]);
    } else {
      // Read, and found not to be an archive: zeros hold no end record.
      expect(shown.container.textContent).toMatch(/^ZIP 解析失败：ZipFormatError: .*（压缩包可能已损坏）$/);
      expect(shown.onUnitsResolved).not.toHaveBeenCalled();
    }
    shown.unmount();
  });
});

describe("ZipViewer's lines for archives it lists nothing of", () => {
  // One stored entry whose local header and central record both name `method`.
  function archiveOfMethod(method: number): ArrayBuffer {
    const bytes = zipSync({ "moby.txt": [new TextEncoder().encode("Call me Ishmael."), { level: 0 }] });
    const view = new DataView(bytes.buffer);
    view.setUint16(8, method, true);
    view.setUint16(view.getUint32(bytes.byteLength - 22 + 16, true) + 10, method, true);
    return bytes.buffer;
  }
  const settled = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

  it("names the method of an entry it cannot inflate, and does not call the archive damaged", async () => {
    const shown = render(ZipViewer, "/a/moby.zip", archiveOfMethod(6));
    await settled();
    expect(shown.container.textContent).toBe(
      "ZIP 解析失败：UnsupportedMethodError: 条目 moby.txt 使用压缩方式 6（Implode），页面无法解压；压缩包本身没有损坏，可用其他解压程序打开",
    );
    shown.unmount();
  });

  it("says an archive without entries holds none", async () => {
    const shown = render(ZipViewer, "/a/empty.zip", zipSync({}).buffer as ArrayBuffer);
    await settled();
    expect(shown.container.querySelector("[data-zip-empty]")?.textContent).toBe("压缩包里没有任何条目");
    expect(shown.container.querySelector("[data-zip-check]")).toBeNull();
    expect(shown.onUnitsResolved).toHaveBeenCalledWith([{ id: "document:1", kind: "document", index: 0, label: "ZIP（0 项）", text: "" }]);
    shown.unmount();
  });
});

describe("OfficeOutlineViewer", () => {
  it("gives a file not named .pptx the legacy notice, its one unit and the default program", () => {
    const openExternal = vi.fn(() => Promise.resolve());
    const shown = render(OfficeOutlineViewer, "/a/OLD.PPT", new ArrayBuffer(8), { openExternal });
    expect(shown.container.textContent).toBe("旧版二进制格式（.ppt/.doc/.xls）暂不支持预览。用默认程序打开");
    expect(shown.onUnitsResolved).toHaveBeenCalledWith([{ id: "0", index: 0, label: "旧版二进制格式" }]);
    act(() => shown.container.querySelector("button")!.click());
    expect(openExternal).toHaveBeenCalledOnce();
    shown.unmount();
  });

  it("shows the unzip error for a .pptx that is not a package, with no button and no units", async () => {
    const shown = render(OfficeOutlineViewer, "/a/deck.PPTX", new TextEncoder().encode("plain text, not a zip").buffer as ArrayBuffer, {
      openExternal: () => Promise.resolve(),
    });
    await act(async () => {});
    expect(shown.container.textContent).toMatch(/^大纲提取失败：.+（建议"用默认程序打开"）$/);
    expect(shown.container.querySelector("button")).toBeNull();
    expect(shown.onUnitsResolved).not.toHaveBeenCalled();
    shown.unmount();
  });
});
