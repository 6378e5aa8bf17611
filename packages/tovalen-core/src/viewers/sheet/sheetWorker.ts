// The workbook reader off the page's thread: SheetJS reads a package of up to 256 MiB inflated in
// this worker, with its texts first cut to what the viewer shows (see `openWorkbook`), and only
// what the page shows of a sheet (a bounded, sparse window of cells) goes back. One worker per
// shown workbook; the viewer ends it when the file goes.
import { checkSharedStrings } from "./sharedStrings";
import { openWorkbook, shownSheet, type OpenedWorkbook } from "./sheetRows";
import type { SheetAnswer, SheetRequest } from "./sheetMessages";

interface Scope {
  onmessage: ((event: MessageEvent<SheetRequest>) => void) | null;
  postMessage(message: SheetAnswer): void;
}
const scope = self as unknown as Scope;

let opened: OpenedWorkbook | null = null;

scope.onmessage = ({ data: request }) => {
  try {
    if (request.kind === "open") {
      const data = new Uint8Array(request.bytes);
      checkSharedStrings(data);
      opened = openWorkbook(data);
      scope.postMessage({ id: request.id, kind: "opened", names: opened.book.SheetNames });
    } else {
      if (opened === null) throw new Error("no workbook is open");
      scope.postMessage({ id: request.id, kind: "sheet", shown: shownSheet(opened.data, opened.book, request.index, opened.cuts) });
    }
  } catch (error: unknown) {
    scope.postMessage({ id: request.id, kind: "failed", text: String(error) });
  }
};
