// A sheet's cells as the viewer shows them, and how one value reads in the table. The used range
// is that of the cells the file really holds (a formatted empty cell counts, as it does in the
// program that wrote it); the dimension a sheet records is only a hint of where to read.
import { read, utils, type CellObject, type WorkBook, type WorkSheet } from "@e965/xlsx";

import { CUT_MARK, MAX_CELL_CHARS } from "./cellTexts";
import { withMissingStyles } from "./missingStyles";
import { reducePackage } from "./reducedPackage";

export { MAX_CELL_CHARS };

/** Rows of a sheet put into the page at most. */
export const MAX_ROWS = 500;
/** Columns put into the page at most, however few the rows. */
export const MAX_COLUMNS = 64;
/**
 * Cells (shown rows × shown columns) put into the page at most: 500 rows of 40 columns. The web
 * view lays a table of 25,000 cells out in seconds on a busy machine, all that time on the page's thread.
 */
export const MAX_CELLS = 20_000;

/**
 * Rows the workbook is first read with, from the top of each sheet: the reader skips the cells of
 * later rows, which is most of its time on a long sheet. One row more than are shown tells
 * whether the sheet goes on below them. A sheet whose cells begin lower is read again.
 */
export const FIRST_READ_ROWS = MAX_ROWS + 1;

/**
 * Reads the workbook for the viewer: every sheet's first FIRST_READ_ROWS rows, holding only what
 * is shown of each text. `cuts` are the whole lengths of the texts the package was cut to.
 */
export function readWorkbook(data: Uint8Array, cuts: readonly number[] = []): WorkBook {
  return keepShownTexts(read(data, { type: "array", sheetRows: FIRST_READ_ROWS, sheetStubs: true, cellHTML: false }), cuts);
}

/** Reads the sheet at `index` again, down to row `rows`, holding only what is shown of its texts. */
function readSheet(data: Uint8Array, index: number, rows: number, cuts: readonly number[]): WorkBook {
  return keepShownTexts(read(data, { type: "array", sheets: index, sheetRows: rows, sheetStubs: true, cellHTML: false }), cuts);
}

/**
 * The workbook as the viewer keeps it while the file is shown: each cell's text as it is shown
 * (see `shownCellText`) in a string of its own, and nothing else of the reader's texts. The
 * reader keeps a text three times (its value, its formatted value and its markup), keeps the
 * table of shared texts whole, and cuts its texts out of the part's whole text, which each of
 * them then holds on to: 64 cells of a million characters, or 20,000 long shared texts, were
 * held as some 130 MB by the reader's worker for as long as the file was open.
 */
function keepShownTexts(book: WorkBook, cuts: readonly number[]): WorkBook {
  // The reader's table of shared texts is also held by the reader's module until its next read:
  // emptied in place, its texts go from both.
  const shared = (book as { Strings?: unknown }).Strings;
  if (Array.isArray(shared)) shared.length = 0;
  for (const name of book.SheetNames) {
    const sheet = book.Sheets[name];
    if (sheet === undefined) continue;
    for (const key in sheet) {
      if (key.charCodeAt(0) === 33) continue; // "!"
      const cell = sheet[key] as CellObject;
      delete cell.w;
      delete cell.r;
      delete cell.h;
      if (typeof cell.v !== "string") continue;
      const { text, chars } = wholeLength(cell.v, cuts);
      if (chars > MAX_CELL_CHARS) (cell as CutCell).chars = chars;
      cell.v = ownCopy(text.length > MAX_CELL_CHARS ? text.slice(0, MAX_CELL_CHARS) : text);
    }
  }
  return book;
}

// The number of a cut after the kept characters of a text cut in the package.
const CUT_NUMBER = new RegExp(`${CUT_MARK}(\\d+)$`);

/** A cell's text as read, without the note of its cut if it was cut in the package, and its whole length. */
function wholeLength(read: string, cuts: readonly number[]): { text: string; chars: number } {
  // A text longer than the limit was cut in the package, unless it is of a kind the cut does not
  // reach; such a text is taken as read.
  if (read.length <= MAX_CELL_CHARS) return { text: read, chars: read.length };
  const mark = CUT_NUMBER.exec(read);
  const chars = mark === null || mark.index > MAX_CELL_CHARS ? undefined : cuts[Number(mark[1])];
  return chars === undefined ? { text: read, chars: read.length } : { text: read.slice(0, mark!.index), chars };
}

/** A cell whose text was cut when read: `chars` is the whole text's length. */
type CutCell = CellObject & { chars?: number };

/** A copy of `text` that holds none of the longer text it may have been cut from. */
function ownCopy(text: string): string {
  return text.length < 16 ? text : text.split("").join("");
}

/**
 * The workbook read for the viewer, and the bytes its sheets are read again from: the package
 * itself, or the package with the styles part added that its content types name and it lacks,
 * in either case with its texts cut to what is shown (see `reducePackage`).
 */
export function openWorkbook(data: Uint8Array): OpenedWorkbook {
  try {
    return openReduced(data);
  } catch (failure) {
    const mended = withMissingStyles(data, failure);
    if (mended === null) throw failure;
    return openReduced(mended);
  }
}

/** A workbook read for the viewer: the package it is read (and read again) from, see `openWorkbook`. */
export interface OpenedWorkbook {
  data: Uint8Array;
  book: WorkBook;
  /** The whole lengths of the texts cut in `data`, by their cut's number. */
  cuts: number[];
}

function openReduced(data: Uint8Array): OpenedWorkbook {
  const reduced = reducePackage(data, shownNumbers);
  return { ...reduced, book: readWorkbook(reduced.data, reduced.cuts) };
}

/** The numbers the shown cells of every sheet end with: those of the texts they show, where each shared text is its own number. */
function shownNumbers(data: Uint8Array): Set<number> {
  const book = readWorkbook(data);
  const numbers = new Set<number>();
  for (let index = 0; index < book.SheetNames.length; index++) {
    for (const row of shownSheet(data, book, index).rows) {
      for (const [, value] of row) {
        const number = typeof value === "string" ? /\d+$/.exec(value) : null;
        if (number !== null) numbers.add(Number(number[0]));
      }
    }
  }
  return numbers;
}

export type CellValue = string | number | boolean;

/** The cells of one shown row that hold a value: column offsets in rising order, and their values. */
export type SheetRow = [column: number, value: CellValue][];

/** What the page shows of a sheet: a window onto its used range, from the range's top-left cell. */
export interface ShownSheet {
  /** Shown rows, each with only its cells that hold a value (an empty cell has no entry). */
  rows: SheetRow[];
  /** Columns shown, the same for every row. */
  columns: number;
  /** Rows and columns of the used range (the rows of the part read, see `moreRows`). */
  usedRows: number;
  usedColumns: number;
  /** The sheet has cells below the rows read: it holds more rows than `usedRows`. */
  moreRows: boolean;
}

const EMPTY: ShownSheet = { rows: [], columns: 0, usedRows: 0, usedColumns: 0, moreRows: false };

interface Bounds {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

/** The range of the cells present in the sheet (its "!" keys are not cells), or null for none. */
export function presentRange(sheet: WorkSheet): Bounds | null {
  let found: Bounds | null = null;
  for (const key in sheet) {
    if (key.charCodeAt(0) === 33) continue; // "!"
    const { r, c } = utils.decode_cell(key);
    if (found === null) found = { top: r, left: c, bottom: r, right: c };
    else {
      if (r < found.top) found.top = r;
      if (r > found.bottom) found.bottom = r;
      if (c < found.left) found.left = c;
      if (c > found.right) found.right = c;
    }
  }
  return found;
}

/**
 * A cell's text as shown: whole up to MAX_CELL_CHARS, otherwise cut there (never inside a
 * surrogate pair) with a note of its length; `chars` is that length when `text` is already cut.
 */
export function shownCellText(text: string, chars = text.length): string {
  if (chars <= MAX_CELL_CHARS) return text;
  let end = Math.min(MAX_CELL_CHARS, text.length);
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return `${text.slice(0, end)}…（单元格共 ${chars} 个字符，只显示前 ${end} 个）`;
}

/** A cell's raw value: a number (dates as serial days), text (cut as `shownCellText` cuts it) or a boolean; nothing for an empty or error cell. */
function rawValue(cell: CutCell): CellValue | undefined {
  if (cell.t === "z" || cell.t === "e") return undefined;
  const v: unknown = cell.v;
  if (typeof v === "string") return shownCellText(v, cell.chars);
  return typeof v === "number" || typeof v === "boolean" ? v : undefined;
}

/**
 * What the page shows of a sheet read up to row `rowsRead` (0: read whole): its first MAX_ROWS
 * rows from the used range's top row, and as many of its columns from the left column as keep
 * the cells within MAX_COLUMNS and MAX_CELLS. Only cells with a value are carried.
 */
export function shapeOf(sheet: WorkSheet, rowsRead: number): ShownSheet {
  const used = presentRange(sheet);
  if (used === null) return EMPTY;
  const shownBottom = Math.min(used.bottom, used.top + MAX_ROWS - 1);
  const rowCount = shownBottom - used.top + 1;
  const usedColumns = used.right - used.left + 1;
  const columns = Math.min(usedColumns, MAX_COLUMNS, Math.floor(MAX_CELLS / rowCount));
  const rows: SheetRow[] = Array.from({ length: rowCount }, () => []);
  for (const key in sheet) {
    if (key.charCodeAt(0) === 33) continue;
    const { r, c } = utils.decode_cell(key);
    if (r > shownBottom || c - used.left >= columns) continue;
    const value = rawValue(sheet[key] as CellObject);
    if (value !== undefined) rows[r - used.top]!.push([c - used.left, value]);
  }
  for (const row of rows) row.sort((a, b) => a[0] - b[0]);
  const moreRows = rowsRead > 0 && used.bottom >= rowsRead - 1 && used.bottom > shownBottom;
  return { rows, columns, usedRows: used.bottom - used.top + 1, usedColumns, moreRows };
}

/** The sheet's recorded top row, from its dimension: where to look when no cell was read. */
function recordedTop(sheet: WorkSheet | undefined): number | undefined {
  const ref = sheet?.["!fullref"] ?? sheet?.["!ref"];
  return ref === undefined ? undefined : utils.decode_range(ref).s.r;
}

/**
 * What `shapeOf` gives for the sheet at `index` of the workbook, from a workbook read by
 * `readWorkbook`. A sheet whose shown rows (and the one after them) reach below the rows read is
 * read again with enough rows; one with no cell in the rows read is read again from where its
 * dimension says it begins, and whole when that finds none either.
 */
export function shownSheet(data: Uint8Array, workbook: WorkBook, index: number, cuts: readonly number[] = []): ShownSheet {
  const name = workbook.SheetNames[index];
  if (name === undefined) return EMPTY;
  let sheet: WorkSheet | undefined = workbook.Sheets[name];
  let rowsRead = FIRST_READ_ROWS;
  for (;;) {
    if (sheet === undefined) return EMPTY;
    const used = presentRange(sheet);
    let needed: number;
    if (used !== null) needed = used.top + MAX_ROWS + 1;
    else {
      const top = recordedTop(sheet);
      needed = top !== undefined && top + MAX_ROWS + 1 > rowsRead ? top + MAX_ROWS + 1 : 0;
    }
    if (rowsRead === 0 || (used !== null && needed <= rowsRead)) return shapeOf(sheet, rowsRead);
    rowsRead = needed;
    sheet = readSheet(data, index, rowsRead, cuts).Sheets[name];
  }
}

/**
 * The notice over a sheet the page does not show whole, or null for one shown whole; the row
 * count of a sheet that goes on below the rows read is a lower bound.
 */
export function sheetNotice(shown: ShownSheet): string | null {
  const rows = shown.rows.length;
  if (shown.columns >= shown.usedColumns && rows >= shown.usedRows && !shown.moreRows) return null;
  const total = shown.moreRows ? `${rows} 行以上` : `${shown.usedRows} 行`;
  return `工作表较大，预览只显示前 ${rows} 行、前 ${shown.columns} 列（共 ${total}、${shown.usedColumns} 列）。完整内容请用默认程序打开。`;
}

/** A number in its shortest round-trip form, a boolean as true or false; text as it is. */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value);
}

/** The overlay's size: 96 px per shown column (at least one), 28 px per row. */
export function sheetOverlaySize(shown: Pick<ShownSheet, "rows" | "columns">): { width: number; height: number } {
  return { width: 96 * Math.max(1, shown.columns), height: 28 * shown.rows.length };
}
