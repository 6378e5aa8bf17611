// A large answer's bytes on their way to the worker that decodes them. A buffer the page made
// itself is handed over whole, without a copy. One the window layer filled cannot be handed
// over (the script engine pins a buffer whose memory was written from outside it), and posting
// it copies all of it on the page's thread at once: a 100 MB snapshot held the page for about
// a second. Such a buffer goes in slices instead, each a copy of its own handed over, with the
// page's thread given back between them. The worker decodes each slice as it comes
// (jsonListDecoding).

/** One message to the decoding worker: a slice of the answer, in order, the last one marked. */
export type AnswerSlice = { bytes: ArrayBuffer; last: boolean };

/** Bytes copied per slice: a few milliseconds of the page's thread. */
export const SLICE_BYTES = 4 << 20;

interface Port {
  postMessage(message: AnswerSlice, transfer: Transferable[]): void;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Posts `buffer` to `port`: whole when it can be handed over, else in slices of `sliceBytes`
 * across tasks. Resolves once every slice is posted.
 */
export async function postAnswer(port: Port, buffer: ArrayBuffer, sliceBytes = SLICE_BYTES, yieldTask = nextTask): Promise<void> {
  const total = buffer.byteLength;
  try {
    port.postMessage({ bytes: buffer, last: true }, [buffer]);
    return;
  } catch {
    // Pinned by the window layer: copied a slice at a time below.
  }
  for (let at = 0; ; at += sliceBytes) {
    const bytes = buffer.slice(at, at + sliceBytes);
    const last = at + sliceBytes >= total;
    port.postMessage({ bytes, last }, [bytes]);
    if (last) return;
    await yieldTask();
  }
}
