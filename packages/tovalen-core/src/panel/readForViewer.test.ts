import { describe, expect, it } from "vitest";

import type { TovalenFormat } from "../document-model";
import type { TovalenHost } from "../host-adapter";
import { HTML_PREVIEW_SCAN_BYTES } from "../viewers/pageBounds";
import { MAX_BYTES } from "../viewers/textPreview";
import { readForViewer } from "./readForViewer";

/** A host over one file of `size` bytes that records what it is asked. */
function fileOf(size: number, withHead = true) {
  const asked: string[] = [];
  const host: TovalenHost = {
    readFileBytes: async () => {
      asked.push("whole");
      return new ArrayBuffer(size);
    },
    annotationStore: { get: async () => null, set: async () => undefined },
  };
  if (withHead) {
    host.readFileHead = async (_, length) => {
      asked.push(`head ${length}`);
      return { bytes: new ArrayBuffer(Math.min(size, length)), size };
    };
  }
  return { host, asked };
}

describe("readForViewer", () => {
  const MIB = 1024 * 1024;
  it.each<[string, TovalenFormat, number, boolean, string[], number]>([
    ["a short text: its head is the whole file", "text", 10, true, [`head ${MAX_BYTES}`], 10],
    ["a text of exactly what is shown", "text", MAX_BYTES, true, [`head ${MAX_BYTES}`], MAX_BYTES],
    ["a text of 500 MiB: only what is shown", "text", 500 * MIB, true, [`head ${MAX_BYTES}`], MAX_BYTES],
    ["a page the viewer looks through: whole", "html", MIB, true, [`head ${MAX_BYTES}`, "whole"], MIB],
    ["a page at the bound it looks through: whole", "html", HTML_PREVIEW_SCAN_BYTES, true, [`head ${MAX_BYTES}`, "whole"], HTML_PREVIEW_SCAN_BYTES],
    ["a page past it, shown as text: only what is shown", "html", 100 * MIB, true, [`head ${MAX_BYTES}`], MAX_BYTES],
    ["any other format: whole", "pdf", 100 * MIB, true, ["whole"], 100 * MIB],
    ["a host that reads no part: whole", "text", 100 * MIB, false, ["whole"], 100 * MIB],
  ])("%s", async (_, format, size, withHead, asked, held) => {
    const file = fileOf(size, withHead);
    const read = await readForViewer(file.host, "/d/f", format);
    expect(file.asked).toEqual(asked);
    expect([read.bytes.byteLength, read.size]).toEqual([held, size]);
  });

  it("passes a refusal of the head read on, as the panel shows it", async () => {
    const file = fileOf(1);
    file.host.readFileHead = () => Promise.reject("文件过大（1024 MB），内置预览上限为 512 MB；请使用系统程序打开。");
    await expect(readForViewer(file.host, "/d/1gb.txt", "text")).rejects.toBe("文件过大（1024 MB），内置预览上限为 512 MB；请使用系统程序打开。");
    expect(file.asked).toEqual([]);
  });
});
