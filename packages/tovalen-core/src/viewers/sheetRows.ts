// A sheet's cells as rows of values, and how one value reads in the table.
import { read, utils, type WorkBook, type WorkSheet } from "@e965/xlsx";

/** Rows of a sheet put into the page at most. */
export const MAX_ROWS = 500;

/**
 * Rows the workbook is first read with, from the top of each sheet: the reader skips the cells of
 * later rows, which is most of its time on a long sheet. A sheet whose shown rows lie lower is
 * read again (`shownRows`).
 */
export const FIRST_READ_ROWS = MAX_ROWS;

/** Reads the workbook for the viewer: every sheet's first FIRST_READ_ROWS rows. */
export function readWorkbook(data: Uint8Array): WorkBook {
  return read(data, { type: "array", sheetRows: FIRST_READ_ROWS });
}

export type CellValue = string | number | boolean;

/**
 * The first MAX_ROWS rows of the sheet's used range from its top-left cell, blank rows
 * included, with raw values and "" for an empty cell. Only those rows are converted.
 */
export function firstRows(sheet: WorkSheet): CellValue[][] {
  return rowsOfRange(sheet, sheet["!ref"]);
}

function rowsOfRange(sheet: WorkSheet, ref: string | undefined): CellValue[][] {
  if (ref === undefined) return [];
  const range = utils.decode_range(ref);
  range.e.r = Math.min(range.e.r, range.s.r + MAX_ROWS - 1);
  return utils.sheet_to_json<CellValue[]>(sheet, { header: 1, defval: "", range, blankrows: true });
}

/**
 * The rows `firstRows` gives for the sheet at `index` of the whole workbook, from a workbook
 * read by `readWorkbook`. The used range is the one the whole read gives: the sheet's recorded
 * dimension, which the reader keeps as "!fullref" when it cut the sheet short, or else the
 * range of the cells read. When the rows to show begin too low for the rows read, or no cell
 * was read, that sheet alone is read again with enough rows (or whole). A sheet that records no
 * dimension and has cells below the rows read further to the right or lower down than the rows
 * shown loses only the blank cells and rows that those later cells add.
 */
export function shownRows(data: Uint8Array, workbook: WorkBook, index: number): CellValue[][] {
  const name = workbook.SheetNames[index];
  if (name === undefined) return [];
  let sheet: WorkSheet | undefined = workbook.Sheets[name];
  let rowLimit = FIRST_READ_ROWS;
  for (;;) {
    if (sheet === undefined) return [];
    const ref = sheet["!fullref"] ?? sheet["!ref"];
    const needed = ref === undefined ? 0 : utils.decode_range(ref).s.r + MAX_ROWS;
    if (rowLimit === 0 || (ref !== undefined && needed <= rowLimit)) return rowsOfRange(sheet, ref);
    rowLimit = needed > rowLimit ? needed : 0;
    sheet = read(data, { type: "array", sheets: index, sheetRows: rowLimit }).Sheets[name];
  }
}

/** A number in its shortest round-trip form, a boolean as true or false; text as it is. */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value);
}

/** The overlay's size: 96 px per value of the longest row (at least one), 28 px per row. */
export function sheetOverlaySize(rows: readonly (readonly unknown[])[]): { width: number; height: number } {
  const longest = rows.reduce((most, row) => Math.max(most, row.length), 0);
  return { width: 96 * Math.max(1, longest), height: 28 * rows.length };
}
