// A large answer's bytes handed to the decoding worker: whole where the buffer can be handed
// over, in slices across tasks where it cannot (the window layer's buffers), and put back
// together on the worker's side.
import { describe, expect, it } from "vitest";

import { AnswerGathering, postAnswer, type AnswerSlice } from "./answerSlices";

const answerOf = (size: number) => Uint8Array.from({ length: size }, (_, i) => i % 251).buffer;

/** A port that refuses to take over `pinned`, as the engine refuses a buffer pinned by the window layer. */
function portRefusing(pinned: ArrayBuffer | null) {
  const posted: { slice: AnswerSlice; tasksBefore: number }[] = [];
  let tasks = 0;
  return {
    posted,
    yieldTask: async () => void tasks++,
    postMessage(slice: AnswerSlice, transfer: Transferable[]) {
      if (transfer.includes(pinned as ArrayBuffer)) throw new DOMException("pinned", "DataCloneError");
      posted.push({ slice, tasksBefore: tasks });
    },
  };
}

describe("postAnswer", () => {
  it("hands a buffer it may over whole", async () => {
    const buffer = answerOf(10);
    const port = portRefusing(null);
    await postAnswer(port, buffer, 4, port.yieldTask);
    expect(port.posted.map(({ slice }) => [slice.bytes === buffer, slice.total, slice.last])).toEqual([[true, 10, true]]);
  });

  it.each([
    ["a size that is no multiple of the slice", 10, [4, 4, 2]],
    ["a size that is one", 8, [4, 4]],
    ["an empty answer", 0, [0]],
  ])("sends a pinned buffer in slices, a task apart: %s", async (_, size, slices) => {
    const buffer = answerOf(size);
    const port = portRefusing(buffer);
    await postAnswer(port, buffer, 4, port.yieldTask);
    expect(port.posted.map(({ slice }) => slice.bytes.byteLength)).toEqual(slices);
    expect(port.posted.map(({ slice }) => slice.last)).toEqual(slices.map((_, i) => i === slices.length - 1));
    expect(port.posted.map(({ tasksBefore }) => tasksBefore)).toEqual(slices.map((_, i) => i));
    // The worker's side puts the same bytes back together.
    const gathering = new AnswerGathering();
    const gathered = port.posted.map(({ slice }) => gathering.add(slice));
    expect(gathered.slice(0, -1).every((g) => g === null)).toBe(true);
    expect(gathered.at(-1)).toEqual(new Uint8Array(buffer));
  });
});

describe("AnswerGathering", () => {
  it("keeps no answer once it is handed out: the next slices make a new one", () => {
    const gathering = new AnswerGathering();
    const slicesOf = (buffer: ArrayBuffer) =>
      [0, 4, 8].map((at) => ({ bytes: buffer.slice(at, at + 4), total: buffer.byteLength, last: at + 4 >= buffer.byteLength }));
    const first = answerOf(10);
    const second = Uint8Array.from({ length: 10 }, (_, i) => 200 - i).buffer;
    expect(slicesOf(first).map((slice) => gathering.add(slice)).at(-1)).toEqual(new Uint8Array(first));
    expect(slicesOf(second).map((slice) => gathering.add(slice)).at(-1)).toEqual(new Uint8Array(second));
  });
});
