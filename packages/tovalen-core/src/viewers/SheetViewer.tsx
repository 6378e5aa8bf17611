// A workbook, one sheet at a time: a window of at most 500 rows, 64 columns and 20,000 cells of the active
// sheet, from the top-left cell of its used range, as a plain table of raw values, never as
// markup; a notice says how much of a larger sheet is shown. The package's inflated size is
// checked before the reader sees it, and the reader runs in a worker: the page keeps answering
// while it reads, and only the shown cells (those with a value) come back.
import { useEffect, useState, type ReactNode } from "react";

import type { RenderSize } from "../document-model";
import { SheetReader } from "./sheet/sheetMessages";
import { cellText, sheetNotice, sheetOverlaySize, type ShownSheet, type SheetRow } from "./sheet/sheetRows";
import type { ViewerProps } from "./types";
import { numberedUnitId, numberedUnitIndex } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";

export default function SheetViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [reader, setReader] = useState<SheetReader | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [shown, setShown] = useState<ShownSheet | null>(null);
  const [overlaySize, setOverlaySize] = useState<RenderSize | undefined>(undefined);

  useEffect(() => {
    let current = true;
    let started: SheetReader | null = null;
    setReader(null);
    setShown(null);
    setFailure(null);
    const parse = async () => {
      // A copy: the reader's worker takes it over, and the file's own buffer stays the panel's.
      const data = new Uint8Array(bytes.slice(0));
      await checkOfficePackage(data, () => current);
      if (!current) return;
      started = new SheetReader();
      const names = await started.open(data.buffer);
      if (!current) return;
      onUnitsResolved(names.map((name, i) => ({ id: numberedUnitId("sheet", i), kind: "sheet", index: i, label: name })));
      setReader(started);
    };
    parse().catch((error: unknown) => {
      if (current) setFailure(failureLine(FAILURE_PREFIXES.xlsx, error));
    });
    return () => {
      current = false;
      started?.end();
    };
  }, [bytes, onUnitsResolved]);

  useEffect(() => {
    if (reader === null || activeUnitId === "") return;
    const index = numberedUnitIndex(activeUnitId, "sheet");
    if (index < 0) return;
    let current = true;
    reader.sheet(index).then(
      (sheet) => {
        if (!current) return;
        setShown(sheet);
        setOverlaySize(sheetOverlaySize(sheet));
      },
      () => {
        // A sheet that cannot be turned into rows leaves the view as it was.
      },
    );
    return () => {
      current = false;
    };
  }, [reader, activeUnitId]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  const notice = shown && sheetNotice(shown);
  return (
    <div className="flex min-h-0 w-full flex-1 flex-col">
      {notice && (
        <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-sheet-notice="">
          {notice}
        </div>
      )}
      <div className="relative min-h-0 flex-1 overflow-auto bg-white text-xs text-black">
        <table className="border-separate border-spacing-0 border-t border-l border-gray-300">
          <tbody>
            {shown?.rows.map((row, r) => (
              <tr key={r}>{rowCells(row, shown.columns)}</tr>
            ))}
          </tbody>
        </table>
        {overlaySize && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, overlaySize)}</div>}
      </div>
    </div>
  );
}

/** A row's cells, `columns` of them: the values it carries at their columns, empty cells between. */
function rowCells(row: SheetRow, columns: number) {
  const cells = new Array<ReactNode>(columns);
  let next = 0;
  for (let c = 0; c < columns; c++) {
    const entry = row[next];
    const value = entry !== undefined && entry[0] === c ? (next++, entry[1]) : undefined;
    cells[c] = (
      <td key={c} className="border-r border-b border-gray-300 px-2 py-1 whitespace-nowrap">
        {cellText(value)}
      </td>
    );
  }
  return cells;
}
