// A PDF, one page at a time: the active page drawn into one canvas at 1.5 pixels per point,
// with the overlay exactly over it. pdf.js parses in its worker, a module script on the page's
// own origin; it never evaluates strings as code.
import { getDocument, type PDFDocumentProxy, type RenderTask } from "pdfjs-dist";
import { useEffect, useRef, useState } from "react";

import type { RenderSize, TovalenUnit } from "../document-model";
import { EmbeddedPdfDataFactory } from "./pdf/pdfBinaryData";
import { pageWorker } from "./pdf/pdfWorker";
import type { ViewerProps } from "./types";
import { numberedUnitId, numberedUnitIndex } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";

const SCALE = 1.5;

// The worker starts when this module is first evaluated (the panel fetches the viewer while the
// file's bytes are read), so its script is loaded and compiled before the first document comes.
if (typeof Worker !== "undefined") pageWorker();

export function pageUnits(count: number): TovalenUnit[] {
  return Array.from({ length: count }, (_, i) => ({ id: numberedUnitId("page", i), kind: "page", index: i, label: `第 ${i + 1} 页` }));
}

export default function PdfViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const [overlaySize, setOverlaySize] = useState<RenderSize | undefined>(undefined);
  // The draw under way: a newer one cancels it and waits for it to let go of the canvas.
  const drawing = useRef<{ task: RenderTask; done: Promise<unknown> } | null>(null);

  useEffect(() => {
    let current = true;
    setPdf(null);
    setOverlaySize(undefined);
    setFailure(null);
    // pdf.js hands the buffer it gets over to its worker: it gets a copy. Character maps and
    // standard fonts come from the page's own chunks through the factory, not by the worker's fetch.
    // The page's worker is handed over, so that destroying this task ends only its document.
    const task = getDocument({
      data: new Uint8Array(bytes.slice(0)),
      isEvalSupported: false,
      useWorkerFetch: false,
      BinaryDataFactory: EmbeddedPdfDataFactory,
      worker: pageWorker(),
    });
    task.promise.then(
      (opened) => {
        if (!current) return;
        onUnitsResolved(pageUnits(opened.numPages));
        setPdf(opened);
      },
      (error: unknown) => {
        if (current) setFailure(failureLine(FAILURE_PREFIXES.pdf, error));
      },
    );
    return () => {
      current = false;
      // Ends this load, or the document it opened, in the worker; the worker stays for the next.
      task.destroy().catch(() => undefined);
    };
  }, [bytes, onUnitsResolved]);

  useEffect(() => {
    if (pdf === null || canvas === null || activeUnitId === "") return undefined;
    const index = numberedUnitIndex(activeUnitId, "page");
    if (index < 0 || index >= pdf.numPages) return undefined;
    let current = true;
    const draw = async () => {
      const earlier = drawing.current;
      if (earlier) {
        earlier.task.cancel();
        await earlier.done;
      }
      if (!current) return;
      const page = await pdf.getPage(index + 1);
      if (!current) return;
      const viewport = page.getViewport({ scale: SCALE });
      canvas.width = viewport.width;
      canvas.height = viewport.height;
      canvas.style.width = `${canvas.width}px`;
      canvas.style.height = `${canvas.height}px`;
      if (canvas.getContext("2d") === null) return;
      const task = page.render({ canvas, viewport });
      const done = task.promise.catch(() => undefined);
      drawing.current = { task, done };
      await task.promise;
      if (drawing.current?.task === task) drawing.current = null;
      if (current) setOverlaySize({ width: viewport.width, height: viewport.height });
    };
    // A failed or cancelled draw leaves the view as it was.
    draw().catch(() => undefined);
    return () => {
      current = false;
    };
  }, [pdf, canvas, activeUnitId]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  return (
    <div className="relative min-h-0 flex-1 overflow-auto bg-black/20 p-4">
      <div className="relative mx-auto w-fit">
        <canvas ref={setCanvas} className="block shadow-2xl" data-pdf-page={activeUnitId} />
        {overlaySize && activeUnitId !== "" && (
          <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, overlaySize)}</div>
        )}
      </div>
    </div>
  );
}
