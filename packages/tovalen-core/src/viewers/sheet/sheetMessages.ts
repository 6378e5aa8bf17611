// What the page and its workbook reader say to each other, and the page's side of it.
import type { ShownSheet } from "./sheetRows";

export type SheetRequest = { id: number } & ({ kind: "open"; bytes: ArrayBuffer } | { kind: "sheet"; index: number });
export type SheetAnswer = { id: number } & (
  | { kind: "opened"; names: string[] }
  | { kind: "sheet"; shown: ShownSheet }
  | { kind: "failed"; text: string }
);

/** A failure the reader reported, read as the error it reported ("Error: …"). */
export class SheetReaderError extends Error {
  constructor(readonly text: string) {
    super(text);
  }
  override toString(): string {
    return this.text;
  }
}

/** The page's side of one reader: each request is answered by the answer with its id. */
export class SheetReader {
  private readonly worker: Worker;
  private next = 0;

  constructor() {
    this.worker = new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module" });
  }

  /** Hands the package over (the buffer is moved, not copied): the names of its sheets. */
  open(bytes: ArrayBuffer): Promise<string[]> {
    return this.ask({ kind: "open", bytes }, [bytes]).then((answer) => (answer.kind === "opened" ? answer.names : []));
  }

  /** What the page shows of the sheet at `index`. */
  sheet(index: number): Promise<ShownSheet> {
    return this.ask({ kind: "sheet", index }).then((answer) => (answer.kind === "sheet" ? answer.shown : EMPTY));
  }

  /** Ends the reader; an answer it still owes never comes. */
  end(): void {
    this.worker.terminate();
  }

  private ask(request: DistributiveOmit<SheetRequest, "id">, transfer: Transferable[] = []): Promise<SheetAnswer> {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      const done = () => {
        this.worker.removeEventListener("message", answered);
        this.worker.removeEventListener("error", failed);
      };
      const answered = ({ data }: MessageEvent<SheetAnswer>) => {
        if (data.id !== id) return;
        done();
        if (data.kind === "failed") reject(new SheetReaderError(data.text));
        else resolve(data);
      };
      // The worker's script could not run (or threw outside a request).
      const failed = (event: ErrorEvent) => {
        done();
        reject(new SheetReaderError(event.message || "Error: the workbook reader did not start"));
      };
      this.worker.addEventListener("message", answered);
      this.worker.addEventListener("error", failed);
      this.worker.postMessage({ ...request, id } as SheetRequest, transfer);
    });
  }
}

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;

const EMPTY: ShownSheet = { rows: [], columns: 0, usedRows: 0, usedColumns: 0, moreRows: false };
