// @vitest-environment jsdom
// What the archive and outline viewers show without reading a package: the archive size guard,
// the legacy presentation notice and the outline's failure line.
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
