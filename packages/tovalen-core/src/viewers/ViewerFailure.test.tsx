// @vitest-environment jsdom
// A viewer that throws, in the panel: whatever it throws, and wherever (while rendering, in an
// effect, while its module is fetched), the panel shows the format's failure line in its place
// and goes on; the next file is shown as usual.
import { act, lazy, useEffect, type ComponentType } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { TovalenHost } from "../host-adapter";
import { settle } from "../testing/renderHook";
import { TovalenPanel } from "../TovalenPanel";
import type { ViewerProps } from "./types";
import { numberedUnitId } from "./util";

// The viewer the stand-in registry gives for every format, chosen by each test.
let viewer: ComponentType<ViewerProps>;

vi.mock("./registry", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./registry")>()),
  preloadViewer: () => undefined,
  loadViewer: () => (props: ViewerProps) => {
    const Viewer = viewer;
    return <Viewer {...props} />;
  },
}));

// Two pages; the first is shown as its text, and the viewer throws for the second.
function FailsOnPageTwo({ activeUnitId, onUnitsResolved }: ViewerProps) {
  useEffect(() => {
    onUnitsResolved([0, 1].map((i) => ({ id: numberedUnitId("page", i), kind: "page", index: i, label: `第 ${i + 1} 页` })));
  }, [onUnitsResolved]);
  if (activeUnitId === "page:2") throw new TypeError("Cannot read properties of undefined (reading 'view')");
  return <p data-shown="">{activeUnitId}</p>;
}

function ThrowsInEffect() {
  useEffect(() => {
    throw new RangeError("Array buffer allocation failed");
  }, []);
  return null;
}

function TextOfFile({ bytes, onUnitsResolved }: ViewerProps) {
  useEffect(() => onUnitsResolved([{ id: "document:1", kind: "document", index: 0, label: "文本" }]), [onUnitsResolved]);
  return <pre>{new TextDecoder().decode(bytes)}</pre>;
}

const host: TovalenHost = {
  readFileBytes: async (path) => new TextEncoder().encode(`内容 ${path}`).buffer,
  annotationStore: { get: async () => null, set: async () => undefined },
};

let root: Root;
let container: HTMLDivElement;

async function show(path: string) {
  act(() => root.render(<TovalenPanel host={host} path={path} fileName={path.slice(1)} />));
  for (let waited = 0; /加载中…|渲染中…/.test(container.textContent ?? "") && waited < 2000; waited += 10) {
    await act(() => new Promise((r) => setTimeout(r, 10)));
  }
  await settle();
}

const failure = () => container.querySelector("[data-viewer-failure]")?.textContent ?? null;

beforeEach(() => {
  // React reports each caught failure on the console; the tests look at what the panel shows.
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

describe("a viewer that throws", () => {
  it.each([
    ["/合同.pdf", ThrowsInEffect, "PDF 解析失败：RangeError: Array buffer allocation failed"],
    ["/报告.docx", () => { throw new Error("转换器状态损坏"); }, "Word 解析失败：Error: 转换器状态损坏"],
    ["/图纸.dxf", lazy(() => Promise.reject(new TypeError("Importing a module script failed."))),
      "DXF 解析失败：TypeError: Importing a module script failed."],
    ["/照片.png", ThrowsInEffect, "图片解析失败：RangeError: Array buffer allocation failed"],
  ] as const)("%s: the format's failure line in place of the document", async (path, failing, line) => {
    viewer = failing;
    await show(path);
    expect(failure()).toBe(line);
  });

  it("fails alone: the strip stays, and the next file is shown", async () => {
    viewer = FailsOnPageTwo;
    await show("/合同.pdf");
    expect(container.querySelector("[data-shown]")!.textContent).toBe("page:1");
    act(() => container.querySelector<HTMLButtonElement>('[data-unit-id="page:2"]')!.click());
    expect(failure()).toBe("PDF 解析失败：TypeError: Cannot read properties of undefined (reading 'view')");
    expect(Array.from(container.querySelectorAll("[data-unit-id]"), (b) => b.textContent)).toEqual(["第 1 页", "第 2 页"]);

    viewer = TextOfFile;
    await show("/说明.txt");
    expect(failure()).toBeNull();
    expect(container.querySelector("pre")!.textContent).toBe("内容 /说明.txt");
  });
});
