// A sheet's cells as rows of values, and how one value reads in the table.
import { utils, type WorkSheet } from "@e965/xlsx";

/** Rows of a sheet put into the page at most. */
export const MAX_ROWS = 500;

export type CellValue = string | number | boolean;

/**
 * The first MAX_ROWS rows of the sheet's used range from its top-left cell, blank rows
 * included, with raw values and "" for an empty cell. Only those rows are converted.
 */
export function firstRows(sheet: WorkSheet): CellValue[][] {
  const ref = sheet["!ref"];
  if (ref === undefined) return [];
  const range = utils.decode_range(ref);
  range.e.r = Math.min(range.e.r, range.s.r + MAX_ROWS - 1);
  return utils.sheet_to_json<CellValue[]>(sheet, { header: 1, defval: "", range, blankrows: true });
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
