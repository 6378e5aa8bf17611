// @vitest-environment jsdom
// What the panel shows around its viewer; layout and pointer drawing are tested in the window.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import type { TovalenAnnotation, TovalenDocument } from "./document-model";
import { annotationStoreKey, type TovalenHost } from "./host-adapter";
import { settle } from "./testing/renderHook";
import { TovalenPanel, type TovalenPanelProps } from "./TovalenPanel";

const PATH = "/docs/说明.md";
const HASH = "ab".repeat(32);
const snapshot: TovalenDocument = {
  docId: HASH,
  sourcePath: PATH,
  sourceSha256: HASH,
  format: "text",
  shadow: { schema: "tovalen.shadow-document", schemaVersion: 1, producer: "tovalen-core/1.2.1", profile: "semantic", granularity: "document", lossy: true, sourceSha256: HASH },
  units: [1, 2].map((n) => ({ id: `document:${n}`, kind: "document", index: n - 1, label: `文本块 ${n}`, text: `第 ${n} 块的文字` })),
};

function storedMarks(count: number, unitIds: string[]): string {
  const marks: TovalenAnnotation[] = Array.from({ length: count }, (_, i) => ({
    id: `a${i}`, unitId: unitIds[i % unitIds.length]!, kind: "note", bbox: { x: 0.5, y: 0.5, width: 0, height: 0 }, note: `n${i}`, createdAt: i,
  }));
  return JSON.stringify(marks);
}

function host(overrides: Partial<TovalenHost> = {}, stored: Record<string, string> = {}): TovalenHost {
  return {
    readFileBytes: async () => new TextEncoder().encode("整个文件").buffer,
    inspectDocument: async () => snapshot,
    annotationStore: { get: async (key) => stored[key] ?? null, set: async () => undefined },
    ...overrides,
  };
}

let root: Root | undefined;
let container: HTMLDivElement;

// The panel loads its viewer's module on first use. It is loaded here once, before any test, so
// that no test ends (and tears its environment down) while that import is still on its way on a
// slow machine.
beforeAll(async () => {
  await import("./viewers/TextViewer");
}, 60_000);

async function show(props: Partial<TovalenPanelProps> & { host: TovalenHost }) {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root!.render(<TovalenPanel path={PATH} fileName="说明.md" {...props} />));
  // The bytes, the viewer's module (its first import takes a while), the snapshot, the stored marks.
  for (let waited = 0; /加载中…|渲染中…/.test(container.textContent ?? "") && waited < 30_000; waited += 20) {
    await act(() => new Promise((r) => setTimeout(r, 20)));
  }
  await settle();
}

afterEach(() => {
  act(() => root?.unmount());
  container.remove();
  root = undefined;
});

const text = () => container.textContent ?? "";
const buttons = () => Array.from(container.querySelectorAll("button")).map((b) => b.textContent);

describe("TovalenPanel", () => {
  it("fills the strip with the snapshot's blocks and shows the block chosen there", async () => {
    await show({ host: host() });
    const strip = Array.from(container.querySelectorAll<HTMLButtonElement>("[data-unit-id]"));
    expect(strip.map((b) => [b.textContent, b.title])).toEqual([["文本块 1", "文本块 1"], ["文本块 2", "文本块 2"]]);
    expect(container.querySelector("pre")!.textContent).toBe("第 1 块的文字");
    act(() => strip[1]!.click());
    expect(container.querySelector("pre")!.textContent).toBe("第 2 块的文字");
    expect(container.querySelector("[data-tovalen-overlay]")!.getAttribute("data-tovalen-overlay")).toBe("document:2");
  });

  it("asks the host for the file's URL once per showing, however often it renders", async () => {
    const getSrcUrl = vi.fn((path: string) => `url ${getSrcUrl.mock.calls.length} of ${path}`);
    const shared = host({ getSrcUrl });
    await show({ host: shared });
    act(() => container.querySelector<HTMLButtonElement>('[data-unit-id="document:2"]')!.click());
    expect(getSrcUrl.mock.calls).toEqual([[PATH]]);
    // Another file, then the first again: each showing is asked for anew.
    for (const path of ["/docs/other.md", PATH]) {
      act(() => root!.render(<TovalenPanel host={shared} path={path} fileName="x.md" />));
      await settle();
    }
    expect(getSrcUrl.mock.calls.map(([path]) => path)).toEqual([PATH, "/docs/other.md", PATH]);
  });

  it("has no strip for a file of one unit", async () => {
    await show({ host: host({ inspectDocument: undefined }) });
    expect(container.querySelector("[data-unit-id]")).toBeNull();
    expect(container.querySelector("pre")!.textContent).toBe("整个文件");
  });

  it("reads of a large text only what its viewer shows, and shows the note of the cut", async () => {
    const readFileBytes = vi.fn(async () => new ArrayBuffer(500 << 20));
    // "开头" is 6 bytes of UTF-8.
    const readFileHead = vi.fn(async (_: string, length: number) => ({ bytes: new TextEncoder().encode("开头".padEnd(length - 4, "a")).buffer, size: 500 << 20 }));
    await show({ host: host({ readFileBytes, readFileHead, inspectDocument: undefined }) });
    expect(readFileHead.mock.calls).toEqual([[PATH, 262144]]);
    expect(readFileBytes).not.toHaveBeenCalled();
    expect(container.querySelector("pre")!.textContent).toBe(`开头${"a".repeat(262144 - 6)}\n\n…（文件过大，仅显示前 256KB）`);
  });

  it("shows only the failure when the bytes cannot be read", async () => {
    await show({ host: host({ readFileBytes: () => Promise.reject("读不到 /docs/说明.md：不是普通文件") }) });
    expect(text()).toBe("打开失败：读不到 /docs/说明.md：不是普通文件");
  });

  it("counts every unit's marks on the send button and sends the agent text", async () => {
    const sendToAgent = vi.fn(async () => undefined);
    const stored = { [annotationStoreKey(PATH, HASH)]: storedMarks(3, ["document:1", "document:2"]) };
    await show({ host: host({ sendToAgent }, stored) });
    const send = Array.from(container.querySelectorAll("button")).find((b) => b.textContent?.startsWith("发给终端 Agent"));
    expect(send!.textContent).toBe("发给终端 Agent（3 条标注）");
    act(() => send!.click());
    expect(sendToAgent).toHaveBeenCalledWith(expect.stringMatching(/^\[Tovalen 标注\] \/docs\/说明\.md（text）\n1\. \[文本块 1\]/));
  });

  it.each([
    { name: "a host without sendToAgent", props: {}, withSend: false },
    { name: "the button hidden", props: { hideSendButton: true }, withSend: true },
  ])("shows no send button for $name", async ({ props, withSend }) => {
    const stored = { [annotationStoreKey(PATH, HASH)]: storedMarks(1, ["document:1"]) };
    await show({ host: host(withSend ? { sendToAgent: async () => undefined } : {}, stored), ...props });
    expect(buttons().some((b) => b?.startsWith("发给终端 Agent"))).toBe(false);
  });

  it("read-only: no overlay, but the marks are still loaded and reported", async () => {
    const onAnnotationsChange = vi.fn();
    const stored = { [annotationStoreKey(PATH, HASH)]: storedMarks(2, ["document:1"]) };
    await show({ host: host({}, stored), readOnly: true, onAnnotationsChange });
    expect(container.querySelector("[data-tovalen-overlay]")).toBeNull();
    expect(onAnnotationsChange.mock.calls[0]).toEqual([[], undefined]);
    const [annotations, doc] = onAnnotationsChange.mock.lastCall!;
    expect(annotations).toHaveLength(2);
    expect(doc.sourceSha256).toBe(HASH);
  });

  it.each([
    { name: "a known unit becomes active, with the banner", focusUnitId: "document:2", focusText: "块", banner: "已定位到 document:2：块", pre: "第 2 块的文字" },
    { name: "an unknown unit: the banner, the active unit unchanged", focusUnitId: "paragraph:7", focusText: "块", banner: "已定位到 paragraph:7：块", pre: "第 1 块的文字" },
    { name: "a passage without a unit: no banner", focusUnitId: undefined, focusText: "块", banner: undefined, pre: "第 1 块的文字" },
  ])("focus: $name", async ({ focusUnitId, focusText, banner, pre }) => {
    await show({ host: host(), focusUnitId, focusText });
    expect(container.querySelector("mark")?.parentElement?.textContent).toBe(banner);
    expect(container.querySelector("pre")!.textContent).toBe(pre);
  });

  it("shows the persistence failure in its banner and goes on", async () => {
    await show({ host: host({ annotationStore: { get: () => Promise.reject("标注存储锁已损坏"), set: async () => undefined } }) });
    expect(text()).toContain("读取标注失败：标注存储锁已损坏");
    expect(container.querySelector("pre")).not.toBeNull();
  });
});
