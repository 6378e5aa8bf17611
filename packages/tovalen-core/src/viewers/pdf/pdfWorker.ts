// The page's one pdf.js worker: every document is opened on it, and it is never destroyed.
// A loading task that is handed the worker ends only its own document when it is destroyed (a
// closed viewer, a superseded load). A task left to find a worker itself takes that worker down
// with it, and a document opened while that is still under way fails at once ("the worker is
// being destroyed"), as a quick switch between workspaces or files does.
import { GlobalWorkerOptions, PDFWorker } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

let shared: PDFWorker | null = null;

/** The worker, started on first use: a module script on the page's own origin. */
export function pageWorker(): PDFWorker {
  if (shared === null) {
    let port: Worker | null = null;
    try {
      port = new Worker(workerUrl, { type: "module" });
    } catch {
      GlobalWorkerOptions.workerSrc = workerUrl;
    }
    shared = PDFWorker.create(port === null ? {} : { port });
  }
  return shared;
}
