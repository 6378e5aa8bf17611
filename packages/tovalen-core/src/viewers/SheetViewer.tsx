// A workbook, one sheet at a time: a window of at most 500 rows, 64 columns and 20,000 cells of the active
// sheet, from the top-left cell of its used range, as a plain table of raw values, never as
// markup; a notice says how much of a larger sheet is shown. The package's inflated size is
// checked before the reader sees it, and the reader runs in a worker: the page keeps answering
// while it reads, and only the shown cells (those with a value) come back. The table's columns
// are as wide as their widest text in the whole window, measured in slices, and only the rows in
// view and a margin either side are in the page: laying out 20,000 cells at once held the page's
// thread for about a second. A long cell's text is put in as pieces of known width that are laid
// out only once in view (see `cellPieces`).
import { useEffect, useState, type ReactNode } from "react";

import type { RenderSize } from "../document-model";
import { columnWidths, textMeasure, type MeasuredPiece, type SheetWidths } from "./sheet/columnWidths";
import { SheetReader } from "./sheet/sheetMessages";
import { cellText, sheetNotice, sheetOverlaySize, type ShownSheet, type SheetRow } from "./sheet/sheetRows";
import type { ViewerProps } from "./types";
import { useScrollView } from "./useScrollView";
import { numberedUnitId, numberedUnitIndex } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";

/** A row: one line of 12 px text on a 16 px line, 4 px of padding above and below, a 1 px border. */
const ROW_HEIGHT = 25;
/** Rows kept in the page beyond either edge of the view. */
const MARGIN_ROWS = 6;
/** The view's height assumed while the area has none (not laid out yet). */
const UNMEASURED_VIEW = 1200;

/** A sheet to show, the widths of its columns and the pieces of its long texts. */
interface Laid extends SheetWidths {
  sheet: ShownSheet;
}

export default function SheetViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [reader, setReader] = useState<SheetReader | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [shown, setShown] = useState<Laid | null>(null);
  const [overlaySize, setOverlaySize] = useState<RenderSize | undefined>(undefined);
  const [areaRef, area, view] = useScrollView<HTMLDivElement>("y");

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
    if (reader === null || area === null || activeUnitId === "") return;
    const index = numberedUnitIndex(activeUnitId, "sheet");
    if (index < 0) return;
    let current = true;
    const style = getComputedStyle(area);
    const measure = textMeasure(`${style.fontWeight} ${style.fontSize} ${style.fontFamily}`);
    reader
      .sheet(index)
      .then(async (sheet) => {
        const widths = current ? await columnWidths(sheet, measure, () => current) : null;
        if (!current || widths === null) return;
        setShown({ sheet, ...widths });
        setOverlaySize(sheetOverlaySize(sheet));
      })
      .catch(() => {
        // A sheet that cannot be turned into rows leaves the view as it was.
      });
    return () => {
      current = false;
    };
  }, [reader, area, activeUnitId]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  const notice = shown && sheetNotice(shown.sheet);
  const count = shown?.sheet.rows.length ?? 0;
  const from = Math.max(0, Math.floor(view.offset / ROW_HEIGHT) - MARGIN_ROWS);
  const to = Math.min(count, Math.ceil((view.offset + (view.size || UNMEASURED_VIEW)) / ROW_HEIGHT) + MARGIN_ROWS);
  // The left border and the columns.
  const width = 1 + (shown?.widths.reduce((sum, w) => sum + w, 0) ?? 0);
  return (
    <div className="flex min-h-0 w-full flex-1 flex-col">
      {notice && (
        <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-sheet-notice="">
          {notice}
        </div>
      )}
      <div ref={areaRef} className="relative min-h-0 flex-1 overflow-auto bg-white text-xs text-black">
        {shown && (
          // The height of every row and the top border, whichever rows are in the page.
          <div className="relative" style={{ width, height: 1 + ROW_HEIGHT * count }}>
            <table
              className="absolute left-0 table-fixed border-separate border-spacing-0 border-t border-l border-gray-300"
              style={{ top: ROW_HEIGHT * from, width }}
            >
              <colgroup>
                {shown.widths.map((w, c) => (
                  <col key={c} style={{ width: w }} />
                ))}
              </colgroup>
              <tbody>
                {shown.sheet.rows.slice(from, to).map((row, k) => (
                  <tr key={from + k} className="h-[25px]" data-sheet-row={from + k}>
                    {rowCells(row, shown.sheet.columns, shown.pieces)}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
        {overlaySize && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, overlaySize)}</div>}
      </div>
    </div>
  );
}

/** A row's cells, `columns` of them: the values it carries at their columns, empty cells between. */
function rowCells(row: SheetRow, columns: number, pieces: Map<string, MeasuredPiece[]>) {
  const cells = new Array<ReactNode>(columns);
  let next = 0;
  for (let c = 0; c < columns; c++) {
    const entry = row[next];
    const value = entry !== undefined && entry[0] === c ? (next++, entry[1]) : undefined;
    cells[c] = (
      <td key={c} className="overflow-hidden border-r border-b border-gray-300 px-2 py-1 leading-4 whitespace-nowrap">
        {longText(cellText(value), pieces)}
      </td>
    );
  }
  return cells;
}

/**
 * A cell's text, a long one as its pieces: each is as wide as measured and one line high until it
 * comes into view, and only then laid out and drawn.
 */
function longText(text: string, pieces: Map<string, MeasuredPiece[]>): ReactNode {
  const parts = pieces.get(text);
  if (parts === undefined) return text;
  return parts.map((part, i) => (
    <span
      key={i}
      className="inline-block align-top"
      style={{ contentVisibility: "auto", containIntrinsicSize: `${part.width}px 16px` }}
      data-sheet-piece=""
    >
      {part.text}
    </span>
  ));
}
