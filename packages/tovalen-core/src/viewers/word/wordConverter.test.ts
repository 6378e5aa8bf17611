// The conversion's worker as the viewer drives it: given a copy of the bytes, terminated when
// nobody waits any more, its answer kept for the buffer and its failure read as the error it was.
import { afterEach, describe, expect, it, vi } from "vitest";

import type { ConvertedDocx } from "./wordConversion";
import { keptConversion, startDocxConversion } from "./wordConverter";

class FakeWorker {
  static started: FakeWorker[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  posted: unknown[] = [];
  transfers: unknown[] = [];
  terminated = false;

  constructor(
    readonly url: URL,
    readonly options: WorkerOptions,
  ) {
    FakeWorker.started.push(this);
  }

  postMessage(message: unknown, transfer?: unknown) {
    this.posted.push(message);
    if (transfer !== undefined) this.transfers.push(transfer);
  }

  terminate() {
    this.terminated = true;
  }
}

const CONVERTED: ConvertedDocx = { blocks: ["<p>a</p>", "<p>b</p>", "<p>c</p>"], text: "a b c", leftOut: { picturesLeftOut: 0 } };

afterEach(() => {
  vi.unstubAllGlobals();
  FakeWorker.started = [];
});

describe("startDocxConversion", () => {
  it("posts the bytes to a module worker without handing them over, shows each segment's blocks as they come and keeps its answer for the buffer", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const bytes = new ArrayBuffer(8);
    const grown: (readonly string[])[] = [];
    const run = startDocxConversion(bytes, (blocks) => grown.push(blocks));
    const [worker] = FakeWorker.started;
    expect(worker!.url.pathname).toMatch(/\/wordWorker\.ts$/);
    expect(worker!.options).toEqual({ type: "module" });
    expect(worker!.posted).toEqual([bytes]);
    expect(worker!.transfers).toEqual([]);
    expect(keptConversion(bytes)).toBeUndefined();
    worker!.onmessage!({ data: { blocks: ["<p>a</p>"] } });
    worker!.onmessage!({ data: { blocks: ["<p>b</p>", "<p>c</p>"] } });
    expect(grown).toEqual([["<p>a</p>"], CONVERTED.blocks]);
    expect(worker!.terminated).toBe(false);
    const { blocks: _sent, ...rest } = CONVERTED;
    worker!.onmessage!({ data: { converted: rest } });
    expect(await run.result).toEqual(CONVERTED);
    expect(worker!.terminated).toBe(true);
    expect(keptConversion(bytes)).toEqual(CONVERTED);
    expect(keptConversion(bytes.slice(0))).toBeUndefined();
  });

  it("terminates the worker of a conversion nobody waits for", () => {
    vi.stubGlobal("Worker", FakeWorker);
    const run = startDocxConversion(new ArrayBuffer(8));
    expect(FakeWorker.started[0]!.terminated).toBe(false);
    run.cancel();
    expect(FakeWorker.started[0]!.terminated).toBe(true);
  });

  it.each([
    ["an error of the converter", { failure: { name: "DocumentTooLargeError", message: "转换该文档预计至少需要 2048 MiB 内存" } }, "DocumentTooLargeError: 转换该文档预计至少需要 2048 MiB 内存"],
    ["a thrown value that is no error", { failure: { name: "", message: "坏了" } }, "坏了"],
  ])("reads %s as the same text", async (_, answer, text) => {
    vi.stubGlobal("Worker", FakeWorker);
    const run = startDocxConversion(new ArrayBuffer(8));
    FakeWorker.started[0]!.onmessage!({ data: answer });
    await expect(run.result.catch((error: unknown) => String(error))).resolves.toBe(text);
    expect(FakeWorker.started[0]!.terminated).toBe(true);
  });

  it("fails with the worker's error when its script cannot run", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const run = startDocxConversion(new ArrayBuffer(8));
    FakeWorker.started[0]!.onerror!({ message: "" });
    await expect(run.result).rejects.toThrow("转换进程无法启动");
  });
});
