// Models and drawings as the views read them: each file in a worker of its own, sent a copy of
// the bytes (the shown buffer stays whole for the other workspace), ended (terminated) as soon as
// it has answered or the view moves on.
import type { DxfDrawing } from "./drawDxf";
import type { ModelAnswer, ModelRequest, WorkerModel } from "./modelMessages";
import type { ModelParts } from "./modelParts";

/** A read under way. */
export interface ModelRead<T> {
  result: Promise<T>;
  /** Ends the read: its worker is terminated and `result` never settles. */
  cancel(): void;
}

function rebuiltFailure({ name, message }: { name: string; message: string }): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

function inWorker(request: ModelRequest): ModelRead<ModelAnswer> {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./modelWorker.ts", import.meta.url), { type: "module" });
  } catch (error) {
    return { result: Promise.reject(error), cancel: () => undefined };
  }
  const result = new Promise<ModelAnswer>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<ModelAnswer>) => {
      worker.terminate();
      resolve(event.data);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || "解析进程无法启动"));
    };
  });
  // The copy is handed over: it is made once, here.
  worker.postMessage(request, [request.bytes]);
  return { result, cancel: () => worker.terminate() };
}

// Without workers (tests without a browser) the file is read on this thread.
function onThisThread(request: ModelRequest): ModelRead<ModelAnswer> {
  let current = true;
  const result = import("./modelParse").then(async ({ parseDrawing, parsedModel }) =>
    request.kind === "drawing" ? { drawing: parseDrawing(request.bytes) } : { model: await parsedModel(request.kind, request.bytes) },
  );
  return {
    result: result.then((value) => (current ? value : new Promise<never>(() => undefined))),
    cancel: () => {
      current = false;
    },
  };
}

function read<T>(request: ModelRequest, pick: (answer: ModelAnswer) => T): ModelRead<T> {
  const run = typeof Worker === "undefined" ? onThisThread(request) : inWorker(request);
  return {
    result: run.result.then((answer) => {
      if ("failure" in answer) throw rebuiltFailure(answer.failure);
      return pick(answer);
    }),
    cancel: run.cancel,
  };
}

/** Reads a model from a copy of `bytes`. */
export function readModel(kind: WorkerModel, bytes: ArrayBuffer): ModelRead<ModelParts> {
  return read({ kind, bytes: bytes.slice(0) }, (answer) => (answer as { model: ModelParts }).model);
}

/** Reads a DXF drawing from a copy of `bytes`; null when the parser finds no drawing. */
export function readDrawing(bytes: ArrayBuffer): ModelRead<DxfDrawing | null> {
  return read({ kind: "drawing", bytes: bytes.slice(0) }, (answer) => (answer as { drawing: DxfDrawing | null }).drawing);
}
