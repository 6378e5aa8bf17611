// @vitest-environment jsdom
// The pictures' worker, asked from the page: one picture at a time, in the order asked, and a
// photo's long data: URL sent a part at a time, the parts in order and whole.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PictureQueue } from "./pictureDecoder";
import type { PictureAnswer, PicturePart, PictureRequest } from "./pictureWorker";

let worker: FakeWorker;

class FakeWorker {
  onmessage: ((event: { data: PictureAnswer }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  readonly posted: (PictureRequest | PicturePart)[] = [];
  terminated = false;
  constructor() {
    worker = this;
  }
  postMessage(message: PictureRequest | PicturePart) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  answer(id: number) {
    this.onmessage?.({ data: { id, bitmap: { width: 1, height: 1, close() {} } as ImageBitmap } });
  }
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

describe("PictureQueue", () => {
  beforeEach(() => vi.stubGlobal("Worker", FakeWorker));
  afterEach(() => vi.unstubAllGlobals());

  it("sends a long data: URL in parts of whole base64 groups, then the rest with its request", async () => {
    const base64 = Array.from({ length: 3.5 * (1 << 18) }, (_, i) => "ABCD".charAt(i % 4).repeat(4)).join("");
    const url = `data:image/jpeg;base64,${base64}`;
    const queue = new PictureQueue();
    const decoded = queue.scaled(url, 756, 567);
    await settle();
    const parts = worker.posted.filter((m): m is PicturePart => "base64" in m);
    const request = worker.posted.at(-1) as PictureRequest;
    expect(parts.map((part) => part.base64.length)).toEqual([1 << 20, 1 << 20, 1 << 20]);
    expect([request.width, request.height, request.id]).toEqual([756, 567, parts[0]!.id]);
    expect(request.picture).toBe(`data:image/jpeg;base64,${base64.slice(3 << 20)}`);
    expect(parts.map((part) => part.base64).join("") + (request.picture as string).slice(23)).toBe(base64);
    worker.answer(request.id);
    await expect(decoded).resolves.toMatchObject({ width: 1 });
  });

  it("asks for the next picture only once the one before is answered, and stops sending when closed", async () => {
    const queue = new PictureQueue();
    const blob = new Blob(["x"]);
    void queue.scaled(blob, 10, 10);
    void queue.scaled("data:image/png;base64,AAAA", 20, 20);
    await settle();
    expect(worker.posted).toHaveLength(1);
    worker.answer((worker.posted[0] as PictureRequest).id);
    await settle();
    expect(worker.posted.map((m) => (m as PictureRequest).width)).toEqual([10, 20]);

    void queue.scaled(`data:image/png;base64,${"A".repeat(3 << 20)}`, 30, 30);
    worker.answer((worker.posted[1] as PictureRequest).id);
    queue.close();
    await settle();
    expect(worker.terminated).toBe(true);
    expect(worker.posted.filter((m) => "base64" in m).length).toBeLessThanOrEqual(1);
    expect(worker.posted.some((m) => (m as PictureRequest).width === 30)).toBe(false);
  });
});
