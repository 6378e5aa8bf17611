import { describe, expect, it } from "vitest";

import type { Invoke } from "../bridge";
import type { Call, Envelope, Snapshot } from "../core";
import { createDesktopHost } from "./desktopHost";

const HASH = "5e".repeat(32);
const snapshot: Envelope<Snapshot> = {
  ok: true,
  version: 1,
  tool: "tovalen-core/1.2.1",
  action_id: "document.inspect",
  shadow: { schema: "tovalen.shadow-document", schemaVersion: 1, producer: "tovalen-core/1.2.1", profile: "semantic", granularity: "document", lossy: true, sourceSha256: HASH },
  format: "text",
  source: { path: "/home/u/docs/notes.md", extension: "md", bytes: 20, sha256: HASH },
  summary: { blocks: 2 },
  units: [
    { id: "document:1", kind: "document", label: "文本块 1", text: "一", textSha256: "t1" },
    { id: "document:2", kind: "document", label: "文本块 2", text: "二", textSha256: "t2", note: "截断了" },
    { id: "document:3", kind: "document", label: "文本块 3", text: "三", textSha256: "t3", note: "" },
  ],
};

function desktop(answers: { invoke?: (command: string, payload: unknown) => unknown; call?: Envelope<unknown> }) {
  const invoked: [string, unknown][] = [];
  const called: [string, unknown][] = [];
  const invoke = (async (command: string, payload: unknown) => {
    invoked.push([command, payload]);
    return answers.invoke?.(command, payload) ?? null;
  }) as Invoke;
  const call = (async (action: string, params: unknown) => {
    called.push([action, params]);
    return answers.call;
  }) as Call;
  const opened: string[] = [];
  const host = createDesktopHost({ invoke, call, openPath: async (p) => void opened.push(p), fileUrl: (p) => `asset://localhost/${encodeURIComponent(p)}` });
  return { host, invoked, called, opened };
}

describe("desktopHost", () => {
  it("turns the snapshot into a record bound to the content hash and the core's path", async () => {
    const d = desktop({ call: snapshot });
    const doc = await d.host.inspectDocument!("notes.md");
    expect(d.called).toEqual([["document.inspect", { path: "notes.md" }]]);
    expect(doc).toEqual({
      docId: HASH,
      sourcePath: "/home/u/docs/notes.md",
      sourceSha256: HASH,
      format: "text",
      shadow: snapshot.ok && snapshot.shadow,
      units: [
        { id: "document:1", kind: "document", index: 0, label: "文本块 1", text: "一", textSha256: "t1" },
        { id: "document:2", kind: "document", index: 1, label: "文本块 2", text: "二", textSha256: "t2" },
        { id: "document:3", kind: "document", index: 2, label: "文本块 3", text: "三", textSha256: "t3" },
      ],
      notes: ["截断了"],
    });
  });

  it("fails an inspection with the error sentence of the answer", async () => {
    const refused = { ok: false, version: 1, tool: "t", action_id: "document.inspect", error: { class: "refused", code: "legacy_binary_format", message: "旧版 .doc 是二进制格式" } } as const;
    await expect(desktop({ call: refused }).host.inspectDocument!("a.doc")).rejects.toThrow(new Error("已拒绝：旧版 .doc 是二进制格式"));
  });

  it("hands over a whole buffer as it is and copies only the viewed bytes of a view", async () => {
    const whole = new Uint8Array([1, 2, 3]).buffer;
    expect(await desktop({ invoke: () => whole }).host.readFileBytes("/a")).toBe(whole);
    const backing = new Uint8Array([9, 1, 2, 3, 9]);
    const copied = await desktop({ invoke: () => backing.subarray(1, 4) }).host.readFileBytes("/a");
    expect(Array.from(new Uint8Array(copied))).toEqual([1, 2, 3]);
  });

  it("reads a file's head through read_file_bytes and takes its size from the answer's last eight bytes", async () => {
    // 3 bytes of a file of 2^40 + 5 bytes, once as a buffer of its own and once as a view into a larger one.
    const answer = new Uint8Array([7, 8, 9, 5, 0, 0, 0, 0, 1, 0, 0]);
    const backing = new Uint8Array([0xff, ...answer, 0xff]);
    for (const given of [answer.buffer, backing.subarray(1, 1 + answer.length)]) {
      const d = desktop({ invoke: () => given });
      const head = await d.host.readFileHead!("/大.txt", 3);
      expect([Array.from(new Uint8Array(head.bytes)), head.size]).toEqual([[7, 8, 9], 2 ** 40 + 5]);
      expect(d.invoked).toEqual([["read_file_bytes", { path: "/大.txt", head: 3 }]]);
    }
    await expect(desktop({ invoke: () => new ArrayBuffer(7) }).host.readFileHead!("/a", 3)).rejects.toThrow("文件开头的应答不完整");
  });

  it("passes a command's rejection text on unchanged", async () => {
    const d = desktop({ invoke: () => Promise.reject("文件过大（600 MB），内置预览上限为 512 MB；请使用系统程序打开。") });
    await expect(d.host.readFileBytes("/big.bin")).rejects.toBe("文件过大（600 MB），内置预览上限为 512 MB；请使用系统程序打开。");
  });

  it("maps the store onto kv_get and kv_set, and the file services onto the window layer", async () => {
    const notice = "标注存储文件已损坏，无法读取，原文件已保留为 /c/annotations.json.corrupt-20261215T093005Z；其中的标注未能载入";
    const kvSet = (payload: unknown) => ((payload as { value: unknown }).value === "[1]" ? notice : null);
    const d = desktop({
      invoke: (command, payload) =>
        command === "kv_get" ? "[]" : command === "kv_set" ? kvSet(payload) : command === "read_file_bytes" ? new ArrayBuffer(0) : null,
    });
    expect(await d.host.annotationStore.get("tovalen:annot:2p")).toBe("[]");
    // The one save that kept a damaged store aside answers the text that says so.
    expect(await d.host.annotationStore.set("tovalen:annot:2p", "[1]")).toBe(notice);
    expect(await d.host.annotationStore.set("tovalen:annot:2p", null)).toBeNull();
    await d.host.readFileBytes("/文档/a b.md");
    expect(d.invoked).toEqual([
      ["kv_get", { key: "tovalen:annot:2p" }],
      ["kv_set", { key: "tovalen:annot:2p", value: "[1]" }],
      ["kv_set", { key: "tovalen:annot:2p", value: null }],
      ["read_file_bytes", { path: "/文档/a b.md" }],
    ]);
    await d.host.openExternal!("/文档/a b.md");
    expect(d.opened).toEqual(["/文档/a b.md"]);
    expect(d.host.getSrcUrl!("/文档/a b.md")).toBe("asset://localhost/%2F%E6%96%87%E6%A1%A3%2Fa%20b.md");
    expect(d.host.sendToAgent).toBeUndefined();
  });

  it("asks the window how many pictures and fonts a preview was refused, by the preview's id", async () => {
    const refused = { pictures: 4, fonts: 1 };
    const d = desktop({ invoke: (command) => (command === "preview_left_out" ? refused : null) });
    expect(await d.host.leftOut!("asset://localhost/p0123456789abcdef/site/page.html")).toEqual(refused);
    expect(await d.host.leftOut!("asset://localhost/w0123456789abcdef/page.html")).toEqual(refused);
    // An address of no preview has been refused nothing the window counts.
    expect(await d.host.leftOut!("asset://localhost/%2Fsite%2Fpage.html")).toEqual({ pictures: 0, fonts: 0 });
    expect(d.invoked).toEqual([
      ["preview_left_out", { preview: "p0123456789abcdef" }],
      ["preview_left_out", { preview: "w0123456789abcdef" }],
    ]);
  });
});
