// How the page reads a JSON answer that came as shared memory: a small one at once, a large one
// (a long document's snapshot, tens of megabytes) in a worker, whose pieces the page puts back
// together one task at a time, answering in between.
import { postAnswer } from "./answerSlices";
import type { JsonAnswerMessage, JsonRequest } from "./jsonAnswerWorker";
import { Assembly } from "./jsonPieces";

/** Answers of at least this many bytes are decoded in the worker. */
export const WORKER_ANSWER_BYTES = 1 << 20;

export type DecodeJson = (buffer: ArrayBuffer) => Promise<unknown>;

/** Decodes on the calling thread: small answers, and wherever no worker can be started. */
export const decodeHere: DecodeJson = async (buffer) => JSON.parse(new TextDecoder().decode(buffer));

/** The worker's answer, put back together from its pieces; the worker is ended with it. */
function answerOf(port: Worker): { answer: Promise<unknown>; fail: (error: unknown) => void } {
  let fail: (error: unknown) => void = () => {};
  const answer = new Promise((resolve, reject) => {
    const assembly = new Assembly();
    const done = () => port.terminate();
    fail = (error) => {
      done();
      reject(error instanceof Error ? error : new Error(String(error)));
    };
    const answered = ({ data }: MessageEvent<JsonAnswerMessage>) => {
      if (data.kind === "failed") {
        const error = new Error(data.message);
        error.name = data.name;
        fail(error);
        return;
      }
      assembly.add(data.piece);
      if (data.last) {
        done();
        resolve(assembly.answer);
      } else {
        port.postMessage({ kind: "next" } satisfies JsonRequest);
      }
    };
    port.addEventListener("message", answered);
    port.addEventListener("error", (event: ErrorEvent) => fail(new Error(event.message || "the answer decoder did not start")));
  });
  return { answer, fail };
}

/**
 * Decodes in a worker of its own, ended with the answer so that the memory of the decoded text
 * goes with it; the buffer is handed over where it can be, else copied over in slices. Nothing
 * that lives until the answer is back refers to the buffer (as large as the answer), so that it
 * can go once its last slice is posted.
 */
export const decodeInWorker: DecodeJson = (buffer) => {
  const port = new Worker(new URL("./jsonAnswerWorker.ts", import.meta.url), { type: "module" });
  const { answer, fail } = answerOf(port);
  postAnswer(port, buffer).catch(fail);
  return answer;
};

/** The decoder for this page: large answers in the worker when the page can start one. */
export const decodeJsonAnswer: DecodeJson = (buffer) =>
  buffer.byteLength >= WORKER_ANSWER_BYTES && typeof Worker !== "undefined" ? decodeInWorker(buffer) : decodeHere(buffer);
