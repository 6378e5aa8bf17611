// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { numberedUnitId, numberedUnitIndex, singleUnit, useObjectUrl } from "./util";

describe("unit ids", () => {
  it("numbers from 1 and reads back only whole numbers above 0 of the kind asked for", () => {
    expect(numberedUnitId("sheet", 0)).toBe("sheet:1");
    expect(numberedUnitId("page", 41)).toBe("page:42");
    const cases: [string, string, number][] = [
      ["page:3", "page", 2],
      ["page:1", "page", 0],
      ["page:0", "page", -1],
      ["page:x", "page", -1],
      ["page:", "page", -1],
      ["page:1.5", "page", -1],
      ["page:-2", "page", -1],
      ["sheet:2", "page", -1],
      ["pages:2", "page", -1],
      ["page2", "page", -1],
    ];
    for (const [id, kind, index] of cases) expect(numberedUnitIndex(id, kind), id).toBe(index);
  });

  it("makes the one unit of a one-unit format, with only the fields given", () => {
    expect(singleUnit("文本")).toEqual({ id: "document:1", kind: "document", index: 0, label: "文本" });
    expect(Object.keys(singleUnit("文本"))).toEqual(["id", "kind", "index", "label"]);
    expect(singleUnit("图片", { width: 4, height: 3 }, "t")).toEqual({
      id: "document:1", kind: "document", index: 0, label: "图片", renderSize: { width: 4, height: 3 }, text: "t",
    });
  });
});

describe("useObjectUrl", () => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  afterEach(() => vi.restoreAllMocks());

  function mount(bytes: ArrayBuffer, srcUrl: string | undefined) {
    const seen: string[] = [];
    function Probe() {
      seen.push(useObjectUrl(bytes, srcUrl, "image/png"));
      return null;
    }
    const root = createRoot(document.createElement("div"));
    act(() => root.render(createElement(Probe)));
    return { seen, unmount: () => act(() => root.unmount()) };
  }

  it("uses the host's URL and makes no object URL", () => {
    const create = vi.spyOn(URL, "createObjectURL");
    const { seen, unmount } = mount(new ArrayBuffer(4), "asset://localhost/%2Fa.png");
    expect(new Set(seen)).toEqual(new Set(["asset://localhost/%2Fa.png"]));
    expect(create).not.toHaveBeenCalled();
    unmount();
  });

  it("without one: empty first, then an object URL that is released when the viewer goes", () => {
    const create = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:made");
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const { seen, unmount } = mount(new ArrayBuffer(4), undefined);
    expect(seen[0]).toBe("");
    expect(seen.at(-1)).toBe("blob:made");
    expect((create.mock.calls[0]![0] as Blob).type).toBe("image/png");
    expect(revoke).not.toHaveBeenCalled();
    unmount();
    expect(revoke).toHaveBeenCalledWith("blob:made");
  });
});
