// A large answer's bytes handed to the decoding worker: whole where the buffer can be handed
// over, in slices across tasks where it cannot (the window layer's buffers).
import { describe, expect, it } from "vitest";

import { postAnswer, type AnswerSlice } from "./answerSlices";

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
    expect(port.posted.map(({ slice }) => [slice.bytes === buffer, slice.last])).toEqual([[true, true]]);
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
    // In order, the same bytes.
    const sent = port.posted.flatMap(({ slice }) => [...new Uint8Array(slice.bytes)]);
    expect(sent).toEqual([...new Uint8Array(buffer)]);
  });
});
