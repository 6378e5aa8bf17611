// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import type { ShadowDescriptor, TovalenDocument, TovalenFormat, TovalenUnit } from "../document-model";
import type { TovalenHost } from "../host-adapter";
import { deferred, renderHook, settle, type Deferred } from "../testing/renderHook";
import { preloadViewer } from "../viewers/registry";
import { usePanelDocument } from "./usePanelDocument";

// The viewers' modules are not this hook's business: loading pdf.js or the Word converter here
// would only log from a module still loading when the file's tests end.
vi.mock("../viewers/registry", () => ({ preloadViewer: vi.fn() }));

/** A host whose reads and inspections answer only when, and in the order, the test says. */
function fakeHost(inspects = true) {
  const reads = new Map<string, Deferred<ArrayBuffer>>();
  const inspections = new Map<string, Deferred<TovalenDocument>>();
  const host: TovalenHost = {
    readFileBytes: (path) => {
      const d = deferred<ArrayBuffer>();
      reads.set(path, d);
      return d.promise;
    },
    annotationStore: { get: async () => null, set: async () => undefined },
  };
  if (inspects) {
    host.inspectDocument = (path) => {
      const d = deferred<TovalenDocument>();
      inspections.set(path, d);
      return d.promise;
    };
  }
  const bytes = async (path: string, size = 3) => {
    reads.get(path)!.resolve(new ArrayBuffer(size));
    await settle();
  };
  const snapshot = async (path: string, doc: TovalenDocument) => {
    inspections.get(path)!.resolve(doc);
    await settle();
  };
  return { host, reads, inspections, bytes, snapshot };
}

const shadow: ShadowDescriptor = {
  schema: "tovalen.shadow-document", schemaVersion: 1, producer: "tovalen-core/1.2.1", profile: "semantic",
  granularity: "paragraph", lossy: true, sourceSha256: "h",
};
const unit = (id: string, extra: Partial<TovalenUnit> = {}): TovalenUnit => ({ id, index: 0, label: id, ...extra });
function snapshotOf(path: string, ids: string[]): TovalenDocument {
  return { docId: "h", sourcePath: path, sourceSha256: "h", format: "docx", shadow, units: ids.map((id, index) => ({ ...unit(id), index })) };
}

interface Props {
  host: TovalenHost;
  path: string;
  format: TovalenFormat;
}

function mount(props: Props) {
  return renderHook((p: Props) => usePanelDocument(p.host, p.path, p.format), props);
}

describe("loading a file", () => {
  it("shows the viewer's record when the bytes arrive, then merges the snapshot", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.docx", format: "docx" });
    expect([panel.current.bytes, panel.current.doc, panel.current.activeUnitId]).toEqual([undefined, undefined, ""]);
    // Both were asked for at once, and the viewer's module is fetched meanwhile.
    expect([...f.reads.keys(), ...f.inspections.keys()]).toEqual(["/a.docx", "/a.docx"]);
    expect(preloadViewer).toHaveBeenLastCalledWith("docx");
    await f.bytes("/a.docx");
    expect(panel.current.bytes?.byteLength).toBe(3);
    expect(panel.current.doc).toEqual({ docId: "/a.docx", sourcePath: "/a.docx", format: "docx", units: [] });
    act(() => panel.current.onUnitsResolved([unit("document:1", { renderSize: { width: 800, height: 600 } })]));
    expect(panel.current.activeUnitId).toBe("document:1");
    await f.snapshot("/a.docx", snapshotOf("/real/a.docx", ["paragraph:1", "paragraph:2"]));
    expect(panel.current.doc!.units.map((u) => [u.id, u.renderSize?.width])).toEqual([["paragraph:1", 800], ["paragraph:2", 800]]);
    expect(panel.current.doc!.sourcePath).toBe("/real/a.docx");
    // The viewer's unit was active; the snapshot has no unit of that id.
    expect(panel.current.activeUnitId).toBe("paragraph:1");
    panel.unmount();
  });

  it("holds a snapshot that came first until the bytes are in, and a later report changes neither units nor active unit", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.docx", format: "docx" });
    await f.snapshot("/a.docx", snapshotOf("/a.docx", ["paragraph:1", "paragraph:2"]));
    expect(panel.current.doc).toBeUndefined();
    await f.bytes("/a.docx");
    expect(panel.current.doc!.units.map((u) => u.id)).toEqual(["paragraph:1", "paragraph:2"]);
    expect(panel.current.activeUnitId).toBe("paragraph:1");
    act(() => panel.current.onUnitsResolved([unit("document:1")]));
    expect(panel.current.doc!.units.map((u) => u.id)).toEqual(["paragraph:1", "paragraph:2"]);
    expect(panel.current.activeUnitId).toBe("paragraph:1");
    panel.unmount();
  });

  it("keeps the active unit when the snapshot has it, and the viewer's units when the snapshot has none", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.pdf", format: "pdf" });
    await f.bytes("/a.pdf");
    act(() => panel.current.onUnitsResolved([unit("page:1"), unit("page:2"), unit("page:3")]));
    act(() => panel.current.setActiveUnitId("page:2"));
    await f.snapshot("/a.pdf", snapshotOf("/a.pdf", ["page:1", "page:2", "page:3"]));
    expect(panel.current.activeUnitId).toBe("page:2");
    panel.unmount();

    const g = fakeHost();
    const empty = mount({ host: g.host, path: "/b.md", format: "text" });
    await g.bytes("/b.md");
    act(() => empty.current.onUnitsResolved([unit("document:1")]));
    await g.snapshot("/b.md", snapshotOf("/b.md", []));
    expect(empty.current.doc!.units.map((u) => u.id)).toEqual(["document:1"]);
    expect(empty.current.activeUnitId).toBe("document:1");
    empty.unmount();
  });

  it("goes on without a snapshot when the inspection fails or the host has none", async () => {
    for (const inspects of [true, false]) {
      const f = fakeHost(inspects);
      const panel = mount({ host: f.host, path: "/a.png", format: "image" });
      f.inspections.get("/a.png")?.reject(new Error("输入有问题：不能解析"));
      await f.bytes("/a.png");
      act(() => panel.current.onUnitsResolved([unit("document:1")]));
      await settle();
      expect(panel.current.err).toBeUndefined();
      expect(panel.current.doc!.shadow).toBeUndefined();
      expect(panel.current.doc!.units.map((u) => u.id)).toEqual(["document:1"]);
      panel.unmount();
    }
  });

  it("shows only the failure when the bytes cannot be read, and ignores the inspection", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.md", format: "text" });
    f.reads.get("/a.md")!.reject("读不到 /a.md：不是普通文件");
    await settle();
    await f.snapshot("/a.md", snapshotOf("/a.md", ["document:1"]));
    expect(panel.current.err).toBe("读不到 /a.md：不是普通文件");
    expect([panel.current.bytes, panel.current.doc]).toEqual([undefined, undefined]);
    panel.unmount();
  });
});

describe("a load that has been overtaken", () => {
  it("shows nothing of the first file when a new path is given while it is still being read", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.md", format: "text" });
    panel.rerender({ host: f.host, path: "/b.md", format: "text" });
    expect(panel.current.doc).toBeUndefined();
    await f.bytes("/b.md", 5);
    await f.snapshot("/b.md", snapshotOf("/b.md", ["document:1", "document:2"]));
    // A's answers come last, out of order.
    await f.snapshot("/a.md", snapshotOf("/a.md", ["document:9"]));
    await f.bytes("/a.md", 1);
    expect(panel.current.bytes?.byteLength).toBe(5);
    expect(panel.current.doc!.sourcePath).toBe("/b.md");
    expect(panel.current.doc!.units.map((u) => u.id)).toEqual(["document:1", "document:2"]);
    panel.unmount();
  });

  it("drops a snapshot that arrives after the path changed, though its bytes had arrived", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a.md", format: "text" });
    await f.bytes("/a.md");
    panel.rerender({ host: f.host, path: "/b.md", format: "text" });
    // Until the new load has its bytes, the panel shows nothing of A.
    expect(panel.current.doc).toBeUndefined();
    await f.snapshot("/a.md", snapshotOf("/a.md", ["document:1"]));
    await f.bytes("/b.md");
    expect(panel.current.doc).toEqual({ docId: "/b.md", sourcePath: "/b.md", format: "text", units: [] });
    expect(panel.current.activeUnitId).toBe("");
    panel.unmount();
  });

  it("starts again when only the format changes, and changes nothing once unmounted", async () => {
    const f = fakeHost();
    const panel = mount({ host: f.host, path: "/a", format: "text" });
    panel.rerender({ host: f.host, path: "/a", format: "pdf" });
    await f.bytes("/a");
    expect(panel.current.doc!.format).toBe("pdf");
    panel.unmount();
    // Answers for an unmounted panel are dropped without complaint.
    await f.snapshot("/a", snapshotOf("/a", ["page:1"]));
  });
});
