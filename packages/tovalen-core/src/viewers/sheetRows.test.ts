// Rows of a sheet as the viewer shows them, read back from workbooks written here.
import { read, utils, write, type WorkBook } from "@e965/xlsx";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { cellText, firstRows, MAX_ROWS, readWorkbook, sheetOverlaySize, shownRows } from "./sheetRows";

// A used range that starts at `origin`, as a file written by Excel records it.
function roundTrip(sheets: Record<string, unknown[][]>, origin?: string): WorkBook {
  return read(workbookBytes(sheets, origin), { type: "array" });
}

function workbookBytes(sheets: Record<string, unknown[][]>, origin?: string): Uint8Array {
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
  return new Uint8Array(write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
}

// The same package without the sheets' dimension records, as some writers leave them out.
function withoutDimensions(bytes: Uint8Array): Uint8Array {
  const parts = unzipSync(bytes);
  for (const name of Object.keys(parts)) {
    if (name.startsWith("xl/worksheets/")) parts[name] = strToU8(strFromU8(parts[name]!).replace(/<dimension [^>]*\/>/, ""));
  }
  return zipSync(parts);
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

describe("shownRows", () => {
  const numbered = (count: number, width: number) => Array.from({ length: count }, (_, r) => Array.from({ length: width }, (_, c) => r * 100 + c));
  const cases: [string, Uint8Array][] = [
    ["a sheet longer than the first read", workbookBytes({ Long: numbered(800, 3) })],
    ["a used range from C3", workbookBytes({ Data: [[1, "", true], [], ["x", "", 2.5]] }, "C3")],
    ["rows that begin below the first read", workbookBytes({ Low: numbered(600, 2) }, "B700")],
    ["no dimension, a sheet longer than the first read", withoutDimensions(workbookBytes({ Long: numbered(800, 3) }))],
    ["no dimension, cells only below the first read", withoutDimensions(workbookBytes({ Low: numbered(600, 2) }, "B700"))],
    ["no dimension, rows that begin inside the first read and go on below it", withoutDimensions(workbookBytes({ Mid: numbered(400, 2) }, "A300"))],
    ["an empty sheet", workbookBytes({ Empty: [] })],
  ];

  it.each(cases)("%s: the rows of the whole read", (_, bytes) => {
    const whole = read(bytes, { type: "array" });
    const name = whole.SheetNames[0]!;
    const expected = firstRows(whole.Sheets[name]!);
    expect(shownRows(bytes, readWorkbook(bytes), 0)).toEqual(expected);
  });

  it("reads again the sheet asked for, by its position, and no sheet past the last", () => {
    const book = utils.book_new();
    utils.book_append_sheet(book, utils.aoa_to_sheet([["first"]]), "first");
    utils.book_append_sheet(book, utils.sheet_add_aoa(utils.aoa_to_sheet([]), numbered(3, 2), { origin: "A900" }), "second");
    const bytes = withoutDimensions(new Uint8Array(write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer));
    const read = readWorkbook(bytes);
    expect(shownRows(bytes, read, 0)).toEqual([["first"]]);
    expect(shownRows(bytes, read, 1)).toEqual([[0, 1], [100, 101], [200, 201]]);
    expect(shownRows(bytes, read, 2)).toEqual([]);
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
