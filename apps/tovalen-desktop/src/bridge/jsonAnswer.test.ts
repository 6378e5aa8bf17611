// The page's side of a large answer decoded in a worker: the answer's buffer, as large as the
// answer, is not kept once its slices are posted, while the page waits for the decoded pieces;
// the page asks for each piece after the first once it has taken in the one before.
import { collectGarbage } from "tovalen-core/testing/liveHeap";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { AnswerSlice } from "./answerSlices";
import { decodeInWorker } from "./jsonAnswer";
import type { JsonAnswerMessage, JsonRequest } from "./jsonAnswerWorker";

/** A worker that keeps its listeners and the slices posted to it, and refuses to take over
 * `pinned` (as the engine refuses a buffer the window layer filled), so that it goes in slices. */
class FakeWorker {
  static last: FakeWorker | null = null;
  static pinned: WeakRef<ArrayBuffer> | null = null;
  slices: AnswerSlice[] = [];
  listeners: ((event: MessageEvent<JsonAnswerMessage>) => void)[] = [];
  terminated = false;
  constructor() {
    FakeWorker.last = this;
  }
  asked = 0;
  postMessage(message: JsonRequest, transfer: Transferable[] = []) {
    if (transfer.some((t) => t === FakeWorker.pinned?.deref())) throw new DOMException("pinned", "DataCloneError");
    if ("kind" in message) this.asked++;
    else this.slices.push(message);
  }
  addEventListener(type: string, listener: (event: MessageEvent<JsonAnswerMessage>) => void) {
    if (type === "message") this.listeners.push(listener);
  }
  terminate() {
    this.terminated = true;
  }
  answer(message: JsonAnswerMessage) {
    for (const listener of this.listeners) listener({ data: message } as MessageEvent<JsonAnswerMessage>);
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  FakeWorker.last = null;
  FakeWorker.pinned = null;
});

describe("decodeInWorker", () => {
  it("lets the answer's buffer go once it is posted, and asks for each piece after the first", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const sent = new WeakRef(new ArrayBuffer(9 << 20));
    FakeWorker.pinned = sent;
    const decoding = decodeInWorker(sent.deref()!);
    const worker = FakeWorker.last!;
    await vi.waitFor(() => expect(worker.slices.at(-1)?.last).toBe(true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    collectGarbage();
    expect(sent.deref()).toBeUndefined();

    expect(worker.asked).toBe(0);
    worker.answer({ kind: "piece", piece: { kind: "head", value: { ok: true, units: [] }, lists: [["units"]] }, last: false });
    expect(worker.asked).toBe(1);
    worker.answer({ kind: "piece", piece: { kind: "slice", list: 0, items: [1, 2] }, last: false });
    expect(worker.asked).toBe(2);
    worker.answer({ kind: "piece", piece: { kind: "slice", list: 0, items: [3] }, last: true });
    await expect(decoding).resolves.toEqual({ ok: true, units: [1, 2, 3] });
    expect(worker.asked).toBe(2);
    expect(worker.terminated).toBe(true);
  });
});
