// Word conversions as the viewer starts them: each in a worker of its own, ended (terminated)
// as soon as nobody waits for it, and each result kept for as long as the buffer it came from.
// The panels of both workspaces are given the one buffer read for an opening, so switching
// workspaces shows the document again without converting it; a new opening reads a new buffer,
// and the result of the previous one goes with it.
import type { ConvertedDocx } from "./wordConversion";
import type { DocxWorkerAnswer } from "./wordWorker";

/** A conversion under way. */
export interface DocxConversionRun {
  result: Promise<ConvertedDocx>;
  /** Ends the conversion: its worker is terminated and `result` never settles. */
  cancel(): void;
}

const converted = new WeakMap<ArrayBuffer, ConvertedDocx>();

/** The conversion of `bytes` kept from an earlier showing, if any. */
export function keptConversion(bytes: ArrayBuffer): ConvertedDocx | undefined {
  return converted.get(bytes);
}

function rebuiltFailure({ name, message }: { name: string; message: string }): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

/** Told the blocks converted so far, each time more of them are. */
type OnBlocks = (blocks: readonly string[]) => void;

function inWorker(bytes: ArrayBuffer, onBlocks: OnBlocks): DocxConversionRun {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./wordWorker.ts", import.meta.url), { type: "module" });
  } catch (error) {
    return { result: Promise.reject(error), cancel: () => undefined };
  }
  let blocks: string[] = [];
  const result = new Promise<ConvertedDocx>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<DocxWorkerAnswer>) => {
      if ("blocks" in event.data) {
        blocks = blocks.concat(event.data.blocks);
        onBlocks(blocks);
        return;
      }
      worker.terminate();
      if ("converted" in event.data) resolve({ ...event.data.converted, blocks });
      else reject(rebuiltFailure(event.data.failure));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || "转换进程无法启动"));
    };
  });
  // Posted without a transfer list: the worker works on a copy and the shared buffer stays whole.
  worker.postMessage(bytes);
  return { result, cancel: () => worker.terminate() };
}

// Without workers (tests without a browser) the conversion runs on this thread and is ended at
// its next read of a part.
function onThisThread(bytes: ArrayBuffer, onBlocks: OnBlocks): DocxConversionRun {
  let current = true;
  let blocks: string[] = [];
  const grown = (more: string[]) => {
    blocks = blocks.concat(more);
    if (current) onBlocks(blocks);
  };
  const result = import("./wordConversion").then(({ convertDocx }) => convertDocx(new Uint8Array(bytes), () => current, grown));
  return {
    result: result.then((value) => (current ? value : new Promise<never>(() => undefined))),
    cancel: () => {
      current = false;
    },
  };
}

/**
 * Starts converting `bytes` (never changed or handed over); a result is kept for the buffer.
 * `onBlocks` is told the blocks converted so far each time a segment of the document is.
 */
export function startDocxConversion(bytes: ArrayBuffer, onBlocks: OnBlocks = () => undefined): DocxConversionRun {
  const run = typeof Worker === "undefined" ? onThisThread(bytes, onBlocks) : inWorker(bytes, onBlocks);
  return {
    result: run.result.then((value) => {
      converted.set(bytes, value);
      return value;
    }),
    cancel: run.cancel,
  };
}
