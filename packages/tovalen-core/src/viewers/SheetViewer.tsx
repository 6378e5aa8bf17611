// A workbook, one sheet at a time: the first 500 rows of the active sheet as a plain table of
// raw values, never as markup. The package's inflated size is checked before the reader sees it.
import type { WorkBook } from "@e965/xlsx";
import { useEffect, useState } from "react";

import type { RenderSize } from "../document-model";
import { cellText, readWorkbook, sheetOverlaySize, shownRows, type CellValue } from "./sheetRows";
import type { ViewerProps } from "./types";
import { numberedUnitId, numberedUnitIndex } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";

export default function SheetViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [workbook, setWorkbook] = useState<{ data: Uint8Array; book: WorkBook } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [rows, setRows] = useState<CellValue[][]>([]);
  const [overlaySize, setOverlaySize] = useState<RenderSize | undefined>(undefined);

  useEffect(() => {
    let current = true;
    setWorkbook(null);
    setFailure(null);
    const parse = async () => {
      const data = new Uint8Array(bytes);
      await checkOfficePackage(data, () => current);
      if (!current) return;
      const opened = readWorkbook(data);
      if (!current) return;
      onUnitsResolved(opened.SheetNames.map((name, i) => ({ id: numberedUnitId("sheet", i), kind: "sheet", index: i, label: name })));
      setWorkbook({ data, book: opened });
    };
    parse().catch((error: unknown) => {
      if (current) setFailure(failureLine(FAILURE_PREFIXES.xlsx, error));
    });
    return () => {
      current = false;
    };
  }, [bytes, onUnitsResolved]);

  useEffect(() => {
    if (workbook === null || activeUnitId === "") return;
    const index = numberedUnitIndex(activeUnitId, "sheet");
    if (index < 0) return;
    try {
      const kept = shownRows(workbook.data, workbook.book, index);
      setRows(kept);
      setOverlaySize(sheetOverlaySize(kept));
    } catch {
      // A sheet that cannot be turned into rows leaves the view as it was.
    }
  }, [workbook, activeUnitId]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  return (
    <div className="relative min-h-0 flex-1 overflow-auto bg-white text-xs text-black">
      <table className="border-separate border-spacing-0 border-t border-l border-gray-300">
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>
              {row.map((value, c) => (
                <td key={c} className="border-r border-b border-gray-300 px-2 py-1 whitespace-nowrap">
                  {cellText(value)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {overlaySize && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, overlaySize)}</div>}
    </div>
  );
}
