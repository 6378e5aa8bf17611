// How the page reads a JSON answer that came as shared memory: a small one at once, a large one
// (a long document's snapshot, tens of megabytes) in a worker, whose pieces the page puts back
// together one task at a time, answering in between.
import { postAnswer } from "./answerSlices";
import type { JsonAnswerMessage } from "./jsonAnswerWorker";
import { Assembly } from "./jsonPieces";

/** Answers of at least this many bytes are decoded in the worker. */
export const WORKER_ANSWER_BYTES = 1 << 20;

export type DecodeJson = (buffer: ArrayBuffer) => Promise<unknown>;

/** Decodes on the calling thread: small answers, and wherever no worker can be started. */
export const decodeHere: DecodeJson = async (buffer) => JSON.parse(new TextDecoder().decode(buffer));

/**
 * Decodes in a worker of its own, ended with the answer so that the memory of the decoded text
 * goes with it; the buffer is handed over where it can be, else copied over in slices.
 */
export const decodeInWorker: DecodeJson = (buffer) => {
  const port = new Worker(new URL("./jsonAnswerWorker.ts", import.meta.url), { type: "module" });
  return new Promise((resolve, reject) => {
    const assembly = new Assembly();
    const done = () => port.terminate();
    const answered = ({ data }: MessageEvent<JsonAnswerMessage>) => {
      if (data.kind === "failed") {
        done();
        const error = new Error(data.message);
        error.name = data.name;
        reject(error);
        return;
      }
      assembly.add(data.piece);
      if (data.last) {
        done();
        resolve(assembly.answer);
      }
    };
    const failed = (event: ErrorEvent) => {
      done();
      reject(new Error(event.message || "the answer decoder did not start"));
    };
    port.addEventListener("message", answered);
    port.addEventListener("error", failed);
    postAnswer(port, buffer).catch((error: unknown) => {
      done();
      reject(error instanceof Error ? error : new Error(String(error)));
    });
  });
};

/** The decoder for this page: large answers in the worker when the page can start one. */
export const decodeJsonAnswer: DecodeJson = (buffer) =>
  buffer.byteLength >= WORKER_ANSWER_BYTES && typeof Worker !== "undefined" ? decodeInWorker(buffer) : decodeHere(buffer);
