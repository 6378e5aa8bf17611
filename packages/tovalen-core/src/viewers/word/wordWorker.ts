// The worker that converts one Word document: it is sent the document's bytes (a copy), answers
// with the blocks of each segment as soon as it is converted and then once with the rest of the
// result, and is ended by the page when nobody waits for it any more.
import { convertDocx, type ConvertedDocx } from "./wordConversion";

/**
 * What the worker answers: the blocks of the next segment; the converted document without its
 * blocks (those were sent before it); or the failure's name and message.
 */
export type DocxWorkerAnswer =
  | { blocks: string[] }
  | { converted: Omit<ConvertedDocx, "blocks"> }
  | { failure: { name: string; message: string } };

const scope = self as unknown as { onmessage: ((event: MessageEvent<ArrayBuffer>) => void) | null; postMessage(answer: DocxWorkerAnswer): void };

scope.onmessage = (event) => {
  convertDocx(new Uint8Array(event.data), undefined, (blocks) => scope.postMessage({ blocks })).then(
    ({ blocks: _sent, ...converted }) => scope.postMessage({ converted }),
    (error: unknown) => {
      // Rebuilt on the page as an error of the same text form; a thrown value that is no error keeps its own.
      const failure = error instanceof Error ? { name: error.name, message: error.message } : { name: "", message: String(error) };
      scope.postMessage({ failure });
    },
  );
};
