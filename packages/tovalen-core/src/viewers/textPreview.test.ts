import { describe, expect, it } from "vitest";

import type { TovalenDocument } from "../document-model";
import { BINARY_PLACEHOLDER, MAX_BYTES, previewText, TOO_LARGE_NOTE, visibleText } from "./textPreview";

const utf8 = (text: string) => new TextEncoder().encode(text);

function bytesOf(...parts: (Uint8Array | number[])[]): ArrayBuffer {
  const all = parts.flatMap((p) => Array.from(p));
  return new Uint8Array(all).buffer;
}

describe("previewText", () => {
  const filler = (n: number) => new Uint8Array(n).fill(0x61); // "a" × n
  const cases: { name: string; bytes: ArrayBuffer; text: string | undefined }[] = [
    { name: "an empty file is an empty text", bytes: new ArrayBuffer(0), text: "" },
    { name: "a byte-order mark is dropped", bytes: bytesOf([0xef, 0xbb, 0xbf], utf8("文本")), text: "文本" },
    { name: "invalid bytes become U+FFFD", bytes: bytesOf(utf8("a"), [0xff, 0xc3], utf8("b")), text: "a\uFFFD\uFFFDb" },
    { name: "a 0 byte makes it binary", bytes: bytesOf(utf8("PK"), [0], utf8("x")), text: undefined },
    { name: "a file of exactly the limit is shown whole", bytes: filler(MAX_BYTES).buffer, text: "a".repeat(MAX_BYTES) },
    {
      name: "a longer file is cut, its cut character replaced, and the note added",
      // "中" (3 bytes) straddles the limit; a 0 byte after the limit does not count.
      bytes: bytesOf(filler(MAX_BYTES - 1), utf8("中"), [0], utf8("tail")),
      text: `${"a".repeat(MAX_BYTES - 1)}\uFFFD\n\n${TOO_LARGE_NOTE}`,
    },
    { name: "a 0 byte as the last byte inside the limit counts", bytes: bytesOf(filler(MAX_BYTES - 1), [0], utf8("x")), text: undefined },
  ];
  it.each(cases)("$name", ({ bytes, text }) => {
    expect(previewText(bytes)).toBe(text);
  });

  it("takes the whole file's size from its reader when given only the file's start", () => {
    expect(previewText(filler(MAX_BYTES).buffer, 500 << 20)).toBe(`${"a".repeat(MAX_BYTES)}\n\n${TOO_LARGE_NOTE}`);
    expect(previewText(filler(3).buffer, 3)).toBe("aaa");
  });

  it("reads the note of a large file exactly", () => {
    expect(TOO_LARGE_NOTE).toBe("…（文件过大，仅显示前 256KB）");
    expect(MAX_BYTES).toBe(262144);
  });
});

describe("visibleText", () => {
  const blocks: TovalenDocument = {
    docId: "h",
    sourcePath: "/a.md",
    format: "text",
    shadow: { schema: "tovalen.shadow-document", schemaVersion: 1, producer: "p", profile: "semantic", granularity: "document", lossy: true, sourceSha256: "h" },
    units: [1, 2, 3].map((n) => ({ id: `document:${n}`, index: n - 1, label: `文本块 ${n}`, text: `第 ${n} 块` })),
  };
  const provisional: TovalenDocument = { docId: "/a.md", sourcePath: "/a.md", format: "text", units: [{ id: "document:1", index: 0, label: "文本" }] };
  it.each([
    { name: "the active block of a snapshot", doc: blocks, active: "document:2", preview: "全文", text: "第 2 块" },
    { name: "the first block when no block has the id", doc: blocks, active: "document:9", preview: "全文", text: "第 1 块" },
    { name: "the preview without a snapshot", doc: provisional, active: "document:1", preview: "全文", text: "全文" },
    { name: "the preview when the block has no text", doc: { ...blocks, units: [{ id: "document:1", index: 0, label: "x" }] }, active: "document:1", preview: "全文", text: "全文" },
    { name: "the placeholder for a binary file without a snapshot", doc: provisional, active: "", preview: undefined, text: BINARY_PLACEHOLDER },
    { name: "a snapshot's text even for a binary-looking file", doc: blocks, active: "document:3", preview: undefined, text: "第 3 块" },
  ])("$name", ({ doc, active, preview, text }) => {
    expect(visibleText(doc, active, preview)).toBe(text);
  });
});
