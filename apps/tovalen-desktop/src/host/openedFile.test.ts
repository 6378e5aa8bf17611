import { describe, expect, it } from "vitest";
import type { TovalenDocument, TovalenHost } from "tovalen-core";

import { createOpenedFile } from "./openedFile";

// A host that counts what it is asked and answers each read with a fresh buffer of 4 bytes.
function countingHost() {
  const asked: string[] = [];
  const host: TovalenHost = {
    readFileBytes: async (path) => {
      asked.push(`read ${path}`);
      return new ArrayBuffer(4);
    },
    readFileHead: async (path, length) => {
      asked.push(`head ${length} ${path}`);
      return { bytes: new ArrayBuffer(2), size: 4 };
    },
    inspectDocument: async (path) => {
      asked.push(`inspect ${path}`);
      if (path.endsWith(".doc")) throw new Error("已拒绝：旧版 .doc");
      return { docId: path, sourcePath: path, format: "text", units: [] } satisfies TovalenDocument;
    },
    annotationStore: { get: async () => null, set: async () => undefined },
    getSrcUrl: (path) => `asset://localhost/${encodeURIComponent(path)}`,
  };
  return { host, asked };
}

describe("the opened file", () => {
  it("is read and inspected once per opening, however many panels ask, and other paths pass through", async () => {
    const base = countingHost();
    const opened = createOpenedFile(base.host);
    opened.open("/d/a.txt");
    const first = await Promise.all([opened.host.readFileBytes("/d/a.txt"), opened.host.readFileBytes("/d/a.txt")]);
    const later = await opened.host.readFileBytes("/d/a.txt");
    expect(later).toBe(first[0]);
    expect(first[1]).toBe(first[0]);
    const docs = await Promise.all([opened.host.inspectDocument!("/d/a.txt"), opened.host.inspectDocument!("/d/a.txt")]);
    expect(docs[1]).toBe(docs[0]);
    const heads = await Promise.all([opened.host.readFileHead!("/d/a.txt", 2), opened.host.readFileHead!("/d/a.txt", 2)]);
    expect(heads[1]).toBe(heads[0]);
    await opened.host.readFileBytes("/d/a-tovalen.txt");
    await opened.host.readFileBytes("/d/a-tovalen.txt");
    await opened.host.readFileHead!("/d/a-tovalen.txt", 2);
    expect(base.asked).toEqual([
      "read /d/a.txt", "inspect /d/a.txt", "head 2 /d/a.txt",
      "read /d/a-tovalen.txt", "read /d/a-tovalen.txt", "head 2 /d/a-tovalen.txt",
    ]);
    expect(opened.host.getSrcUrl!("/d/a.txt")).toBe("asset://localhost/%2Fd%2Fa.txt");
    expect(opened.host.annotationStore).toBe(base.host.annotationStore);

    // A new opening, also of the same path, reads again.
    opened.open("/d/a.txt");
    expect(await opened.host.readFileBytes("/d/a.txt")).not.toBe(first[0]);
    expect(base.asked.filter((a) => a === "read /d/a.txt")).toHaveLength(2);
  });

  it("keeps a failure for the opening, as the panels show it", async () => {
    const base = countingHost();
    const opened = createOpenedFile(base.host);
    opened.open("/d/old.doc");
    for (let i = 0; i < 3; i++) await expect(opened.host.inspectDocument!("/d/old.doc")).rejects.toThrow("已拒绝：旧版 .doc");
    expect(base.asked).toEqual(["inspect /d/old.doc"]);
  });

  it("reads again when a viewer handed the buffer away", async () => {
    const base = countingHost();
    const opened = createOpenedFile(base.host);
    opened.open("/d/a.pdf");
    const bytes = await opened.host.readFileBytes("/d/a.pdf");
    structuredClone(bytes, { transfer: [bytes] });
    const again = await opened.host.readFileBytes("/d/a.pdf");
    expect(again.byteLength).toBe(4);
    expect(await opened.host.readFileBytes("/d/a.pdf")).toBe(again);
  });

  it("offers no inspection or head read when the host has none", () => {
    const { inspectDocument: _, readFileHead: __, ...bare } = countingHost().host;
    expect(createOpenedFile(bare).host.inspectDocument).toBeUndefined();
    expect(createOpenedFile(bare).host.readFileHead).toBeUndefined();
  });
});
