// @vitest-environment jsdom
// The shell's file opening with a host that answers out of order: a free-name answer for a file
// that is no longer open never reaches the output field or the message bar.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, it, vi } from "vitest";

import type { TovalenDocument, TovalenHost } from "tovalen-core";

import App from "./App";
import type { DragDropEvent } from "./bridge";
import { ServicesContext, type PageServices } from "./services";
import { takePageStopped } from "./bridge/pageStopped";
import { PageRoot } from "./shell/PageRoot";
import { fakeHost, ok } from "./testing/fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const unanswered: TovalenHost = {
  readFileBytes: () => new Promise(() => undefined),
  annotationStore: { get: async () => null, set: async () => undefined },
};

// Every app mounted is unmounted when its test ends: a mounted app keeps its timers and pending
// answers, which would otherwise run after the file's document is gone ("window is not defined").
const mounted: Root[] = [];
afterEach(() => {
  for (const root of mounted.splice(0)) act(() => root.unmount());
});

function mountApp(panelHost = unanswered, notice?: string) {
  const host = fakeHost();
  let drop: (event: DragDropEvent) => void = () => undefined;
  const services: PageServices = {
    host: panelHost,
    call: host.services.call,
    nextAvailableOutput: host.services.nextAvailableOutput,
    initialFile: () => host.ask("initialFile", null),
    aiSettingsGet: () => new Promise(() => undefined),
    aiSettingsSet: () => new Promise(() => undefined),
    openDialog: () => host.ask("open", null),
    saveDialog: async () => null,
    confirm: async () => true,
    prompt: async () => null,
    onDragDrop: async (handler) => {
      drop = handler;
      return () => undefined;
    },
  };
  const element = document.createElement("div");
  const root = createRoot(element);
  mounted.push(root);
  act(() => root.render(<ServicesContext.Provider value={services}>{notice === undefined ? <App /> : <PageRoot notice={notice} />}</ServicesContext.Provider>));
  const answer = (what: string, value: unknown, fail = false) => act(() => host.answer(what, value, fail));
  return { host, element, answer, drop: (e: DragDropEvent) => act(() => drop(e)) };
}

const at = { x: 0, y: 0 };

it("drops the free-name answers of a file that is no longer open, success or failure", async () => {
  const app = mountApp();
  await app.answer("agent.catalog", ok({ agents: [] }));
  await app.answer("initialFile", "/d/A.docx");
  app.drop({ type: "drop", paths: ["/d/B.md", "/d/C.md"], position: at });
  const bar = () => app.element.querySelector("[data-tovalen-message-bar]")?.textContent ?? null;
  expect(bar()).toBe("一次只能打开一个文件，已选择第一个。");
  act(() => app.element.querySelector<HTMLButtonElement>("[data-workspace='agent']")!.click());
  const output = () => app.element.querySelector<HTMLInputElement>("[data-tovalen-output]")!.value;

  await app.answer("nextAvailableOutput", "/d/A-tovalen.docx");
  expect(output()).toBe("");
  await app.answer("nextAvailableOutput", "没有空闲的文件名", true);
  expect([output(), bar()]).toEqual(["/d/B-tovalen.md", "生成产物路径失败：没有空闲的文件名"]);
  expect(app.element.querySelector("[data-tovalen-source]")!.textContent).toBe("/d/B.md");

  app.drop({ type: "drop", paths: ["/d/C.md"], position: at });
  await app.answer("nextAvailableOutput", "/d/C-tovalen.md");
  expect([output(), bar()]).toEqual(["/d/C-tovalen.md", null]);
});

it("reads and inspects the open file once, however often the workspace is switched while it loads", async () => {
  const asked: string[] = [];
  const app = mountApp({
    ...unanswered,
    readFileBytes: (path) => (asked.push(`read ${path}`), new Promise(() => undefined)),
    inspectDocument: (path) => (asked.push(`inspect ${path}`), new Promise(() => undefined)),
  });
  await app.answer("initialFile", "/d/大.txt");
  const click = (workspace: string) =>
    act(() => app.element.querySelector<HTMLButtonElement>(`[data-workspace='${workspace}']`)!.click());
  for (let i = 0; i < 3; i++) {
    click("agent");
    click("review");
  }
  expect(app.element.textContent).toContain("加载中…");
  expect(asked).toEqual(["inspect /d/大.txt", "read /d/大.txt"]);

  // Another opening, of another file or the same one, reads afresh.
  app.drop({ type: "drop", paths: ["/d/大.txt"], position: at });
  click("agent");
  expect(asked.slice(2)).toEqual(["inspect /d/大.txt", "read /d/大.txt"]);
});

it("keeps the header and the open button whatever the main area throws, and shows the main area again for the next file", async () => {
  const broken = { docId: "x", sourcePath: "/d/坏.txt", format: "text", units: null } as unknown as TovalenDocument;
  const app = mountApp({
    ...unanswered,
    readFileBytes: async () => new ArrayBuffer(1),
    inspectDocument: (path) => (path === "/d/坏.txt" ? Promise.resolve(broken) : new Promise(() => undefined)),
  });
  const quietly = vi.spyOn(console, "error").mockImplementation(() => undefined);
  await app.answer("initialFile", "/d/坏.txt");
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  quietly.mockRestore();
  const failure = () => app.element.querySelector("[data-tovalen-page-failure]")?.textContent ?? null;
  expect(failure()).toMatch(/^页面出错：TypeError/);
  expect(app.element.querySelector("[data-tovalen-source]")!.textContent).toBe("/d/坏.txt");
  expect([...app.element.querySelectorAll("button")].map((b) => b.textContent)).toContain("打开文件…");

  app.drop({ type: "drop", paths: ["/d/好.txt"], position: at });
  expect(failure()).toBeNull();
  expect(app.element.textContent).toContain("加载中…");
});

it("after the window layer stopped the page before: its notice is the first message, no file is opened by itself", async () => {
  const scope: Record<string, unknown> = { __TOVALEN_PAGE_STOPPED__: "预览 大.html 时页面无响应（或内存超过上限），已停止预览" };
  const notice = takePageStopped(scope);
  expect(scope).toEqual({});
  const app = mountApp(unanswered, notice);
  await app.answer("agent.catalog", ok({ agents: [] }));
  expect(app.element.querySelector("[data-tovalen-message-bar]")!.textContent).toBe(notice);
  expect(app.host.pending.map((p) => p.what)).not.toContain("initialFile");
  expect(takePageStopped({ __TOVALEN_PAGE_STOPPED__: 1 })).toBeUndefined();
});
