// The worker that converts one Word document: it is sent the document's bytes (a copy), answers
// once, and is ended by the page when nobody waits for it any more.
import { convertDocx } from "./wordConversion";

/** What the worker answers: the converted document, or the failure's name and message. */
export type DocxWorkerAnswer = { converted: import("./wordConversion").ConvertedDocx } | { failure: { name: string; message: string } };

const scope = self as unknown as { onmessage: ((event: MessageEvent<ArrayBuffer>) => void) | null; postMessage(answer: DocxWorkerAnswer): void };

scope.onmessage = (event) => {
  convertDocx(new Uint8Array(event.data)).then(
    (converted) => scope.postMessage({ converted }),
    (error: unknown) => {
      // Rebuilt on the page as an error of the same text form; a thrown value that is no error keeps its own.
      const failure = error instanceof Error ? { name: error.name, message: error.message } : { name: "", message: String(error) };
      scope.postMessage({ failure });
    },
  );
};
