// Rows of a sheet as the viewer shows them, read back from workbooks written here.
import { read, utils, write, type WorkBook } from "@e965/xlsx";
import { describe, expect, it } from "vitest";

import { cellText, firstRows, MAX_ROWS, sheetOverlaySize } from "./sheetRows";

// A used range that starts at `origin`, as a file written by Excel records it.
function roundTrip(sheets: Record<string, unknown[][]>, origin?: string): WorkBook {
  const book = utils.book_new();
  for (const [name, rows] of Object.entries(sheets)) {
    const sheet =
      origin === undefined ? utils.aoa_to_sheet(rows, { cellDates: true }) : utils.sheet_add_aoa(utils.aoa_to_sheet([]), rows, { origin, cellDates: true });
    if (origin !== undefined && sheet["!ref"]) {
      const range = utils.decode_range(sheet["!ref"]);
      range.s = utils.decode_cell(origin);
      sheet["!ref"] = utils.encode_range(range);
    }
    utils.book_append_sheet(book, sheet, name);
  }
  return read(write(book, { type: "array", bookType: "xlsx" }), { type: "array" });
}

describe("firstRows", () => {
  it("starts at the used range's top-left cell with raw values: dates as serial days, blank cells and rows kept", () => {
    const book = roundTrip({ Data: [[new Date(Date.UTC(2023, 2, 15)), 0.5, true], [], ["x", null, 12.25]] }, "C3");
    expect(book.SheetNames).toEqual(["Data"]);
    expect(firstRows(book.Sheets.Data!)).toEqual([
      [45000, 0.5, true],
      ["", "", ""],
      ["x", "", 12.25],
    ]);
  });

  it("keeps the first 500 rows of a longer sheet", () => {
    const rows = Array.from({ length: 800 }, (_, i) => [i + 1, `r${i + 1}`]);
    const kept = firstRows(roundTrip({ Long: rows }).Sheets.Long!);
    expect(kept.length).toBe(MAX_ROWS);
    expect(kept[499]).toEqual([500, "r500"]);
  });

  it("gives no rows for an empty sheet", () => {
    expect(firstRows(roundTrip({ Empty: [] }).Sheets.Empty!)).toEqual([]);
  });
});

describe("cellText and the overlay size", () => {
  it.each([
    [0.1 + 0.2, "0.30000000000000004"],
    [1e21, "1e+21"],
    [45000, "45000"],
    [true, "true"],
    [false, "false"],
    ["", ""],
    ["<b>x</b>", "<b>x</b>"],
  ])("%j reads %j", (value, text) => {
    expect(cellText(value)).toBe(text);
  });

  it.each([
    [[], { width: 96, height: 0 }],
    [[[1], [1, 2, 3], []], { width: 288, height: 84 }],
  ])("rows %j give %j", (rows, size) => {
    expect(sheetOverlaySize(rows)).toEqual(size);
  });
});
