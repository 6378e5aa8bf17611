// What the viewer shows of a sheet, read back from workbooks written here: by the library itself,
// and as raw packages whose dimension records and cells say what a hostile file says.
import { read, utils, write, type WorkBook } from "@e965/xlsx";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { liveHeapBytes } from "../../testing/liveHeap";
import { withMissingStyles } from "./missingStyles";
import { number, rawWorkbook, row } from "../../testing/rawWorkbook";
import { cellText, MAX_CELL_CHARS, MAX_ROWS, openWorkbook, readWorkbook, shapeOf, sheetNotice, sheetOverlaySize, shownSheet, type SheetRow, type ShownSheet } from "./sheetRows";

// A used range that starts at `origin`, as a file written by Excel records it.
function roundTrip(sheets: Record<string, unknown[][]>, origin?: string): WorkBook {
  return read(workbookBytes(sheets, origin), { type: "array", sheetStubs: true });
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

const numberedRows = (count: number, width: number) => Array.from({ length: count }, (_, r) => Array.from({ length: width }, (_, c) => r * 100 + c));
const shownOf = (bytes: Uint8Array) => shownSheet(bytes, readWorkbook(bytes), 0);
/** The shape without the cells: rows shown, columns shown, the used range, and whether more rows follow. */
const extent = (s: ShownSheet) => [s.rows.length, s.columns, s.usedRows, s.usedColumns, s.moreRows];

describe("shapeOf", () => {
  it("starts at the used range's top-left cell with raw values: dates as serial days, only cells with a value carried", () => {
    const shown = shapeOf(roundTrip({ Data: [[new Date(Date.UTC(2023, 2, 15)), 0.5, true], [], ["x", null, 12.25]] }, "C3").Sheets.Data!, 0);
    expect(shown).toEqual({
      rows: [[[0, 45000], [1, 0.5], [2, true]], [], [[0, "x"], [2, 12.25]]],
      columns: 3,
      usedRows: 3,
      usedColumns: 3,
      moreRows: false,
    });
  });

  it("cuts a text longer than Excel's limit for a cell at that limit, and says so", () => {
    const long = "甲".repeat(MAX_CELL_CHARS) + "乙".repeat(1_000_000);
    const split = "a".repeat(MAX_CELL_CHARS - 1) + "😀" + "b";
    const exact = "c".repeat(MAX_CELL_CHARS);
    // Excel refuses to write such a cell, as the library does: the sheet is built in memory, as another writer's file reads.
    const shown = shapeOf(utils.aoa_to_sheet([[long, split, exact]]), 0);
    const [cutLong, cutSplit, whole] = shown.rows[0]!.map(([, value]) => value);
    expect(cutLong).toBe(`${"甲".repeat(MAX_CELL_CHARS)}…（单元格共 1032767 个字符，只显示前 32767 个）`);
    // The cut never leaves half of a character made of two code units.
    expect(cutSplit).toBe(`${"a".repeat(MAX_CELL_CHARS - 1)}…（单元格共 32769 个字符，只显示前 32766 个）`);
    expect(whole).toBe(exact);
  });

  it("gives nothing for an empty sheet", () => {
    expect(extent(shapeOf(roundTrip({ Empty: [] }).Sheets.Empty!, 0))).toEqual([0, 0, 0, 0, false]);
  });
});

describe("shownSheet: the used range is that of the cells present, never the recorded dimension", () => {
  const cases: [string, Uint8Array, unknown[]][] = [
    // rows shown, columns shown, used rows, used columns, more rows below the rows read
    ["800 rows: the first 500, and more follow", workbookBytes({ Long: numberedRows(800, 3) }), [500, 3, 501, 3, true]],
    ["exactly 500 rows", workbookBytes({ Long: numberedRows(500, 3) }), [500, 3, 500, 3, false]],
    ["16,384 cells in each of two rows under a dimension of the whole grid", rawWorkbook("A1:XFD1048576",
      row(1, Array.from({ length: 16384 }, (_, c) => number(utils.encode_cell({ r: 0, c }), c)).join("")) +
      row(2, Array.from({ length: 16384 }, (_, c) => number(utils.encode_cell({ r: 1, c }), -c)).join(""))), [2, 64, 2, 16384, false]],
    ["values only in A1 and XFD100", rawWorkbook("A1:XFD100", row(1, number("A1", 1)) + row(100, number("XFD100", 2))), [100, 64, 100, 16384, false]],
    ["a recorded dimension of the whole grid over 30 rows of 4 columns", rawWorkbook("A1:XFD1048576",
      Array.from({ length: 30 }, (_, r) => row(r + 1, [0, 1, 2, 3].map((c) => number(utils.encode_cell({ r, c }), c)).join(""))).join("")), [30, 4, 30, 4, false]],
    ["one formatted empty cell at XFD1 beside 30 rows", rawWorkbook("A1:XFD30",
      Array.from({ length: 30 }, (_, r) => row(r + 1, number(`A${r + 1}`, r) + (r === 0 ? '<c r="XFD1" s="1"/>' : ""))).join("")), [30, 64, 30, 16384, false]],
    ["500 rows of 60 columns: the cells bound the columns", workbookBytes({ Wide: numberedRows(500, 60) }), [500, 40, 500, 60, false]],
    ["a dimension of one cell over cells far outside it", rawWorkbook("A1", row(3, number("C3", 1)) + row(40, number("Z40", 2))), [38, 24, 38, 24, false]],
  ];

  it.each(cases)("%s", (_, bytes, expected) => {
    expect(extent(shownOf(bytes))).toEqual(expected);
  });

  it("carries no entry for an empty cell of a wide range", () => {
    const shown = shownOf(rawWorkbook("A1:XFD1048576", row(1, number("A1", 1)) + row(100, number("XFD100", 2))));
    expect(shown.rows.flat()).toEqual([[0, 1]]);
  });

  const rereads: [string, Uint8Array][] = [
    ["a used range from C3", workbookBytes({ Data: [[1, "", true], [], ["x", "", 2.5]] }, "C3")],
    ["rows that begin below the first read", workbookBytes({ Low: numberedRows(600, 2) }, "B700")],
    ["no dimension, a sheet longer than the first read", withoutDimensions(workbookBytes({ Long: numberedRows(800, 3) }))],
    ["no dimension, cells only below the first read", withoutDimensions(workbookBytes({ Low: numberedRows(600, 2) }, "B700"))],
    ["no dimension, rows that begin inside the first read and go on below it", withoutDimensions(workbookBytes({ Mid: numberedRows(400, 2) }, "A300"))],
    ["a dimension that says the cells begin lower than they do", rawWorkbook("A900:B900", row(950, number("A950", 1)) + row(1700, number("A1700", 2)))],
    ["an empty sheet", workbookBytes({ Empty: [] })],
  ];

  // Cells below the rows read can only add blank rows at the end of those shown.
  const withoutBlankEnd = (rows: SheetRow[]) => {
    let end = rows.length;
    while (end > 0 && rows[end - 1]!.length === 0) end--;
    return rows.slice(0, end);
  };
  it.each(rereads)("%s: the rows and columns of the whole read", (_, bytes) => {
    const whole = read(bytes, { type: "array", sheetStubs: true });
    const expected = shapeOf(whole.Sheets[whole.SheetNames[0]!]!, 0);
    const shown = shownOf(bytes);
    expect([withoutBlankEnd(shown.rows), shown.columns]).toEqual([withoutBlankEnd(expected.rows), expected.columns]);
    expect(shown.rows.length).toBeLessThanOrEqual(MAX_ROWS);
  });

  it("reads again the sheet asked for, by its position, and no sheet past the last", () => {
    const book = utils.book_new();
    utils.book_append_sheet(book, utils.aoa_to_sheet([["first"]]), "first");
    utils.book_append_sheet(book, utils.sheet_add_aoa(utils.aoa_to_sheet([]), numberedRows(3, 2), { origin: "A900" }), "second");
    const bytes = withoutDimensions(new Uint8Array(write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer));
    const opened = readWorkbook(bytes);
    expect(shownSheet(bytes, opened, 0).rows).toEqual([[[0, "first"]]]);
    expect(shownSheet(bytes, opened, 1).rows).toEqual([[[0, 0], [1, 1]], [[0, 100], [1, 101]], [[0, 200], [1, 201]]]);
    expect(shownSheet(bytes, opened, 2).rows).toEqual([]);
  });
});

describe("openWorkbook: a styles part the content types name and the package lacks", () => {
  // A workbook as SheetJS writes it, with `drop` left out of the package and nothing else changed.
  function without(drop: string): Uint8Array {
    const parts = unzipSync(workbookBytes({ S: [["name", "when"], [new Date(Date.UTC(2024, 0, 2)), 42]] }));
    expect(parts[drop]).toBeDefined();
    delete parts[drop];
    return zipSync(parts);
  }

  it("reads the cells with an empty styles part in its place", () => {
    const bytes = without("xl/styles.xml");
    expect(() => readWorkbook(bytes)).toThrow("Cannot find file xl/styles.xml in zip");
    const opened = openWorkbook(bytes);
    expect(opened.book.SheetNames).toEqual(["S"]);
    // The sheet is read again from the mended package, which SheetJS reads as well.
    expect(shownSheet(opened.data, opened.book, 0).rows).toEqual([[[0, "name"], [1, "when"]], [[0, 45293], [1, 42]]]);
  });

  it.each([
    ["another part it lacks", new Error("Cannot find file xl/worksheets/sheet1.xml in zip")],
    ["another failure", new Error("Unsupported ZIP file")],
    ["a value that is no error", "Cannot find file xl/styles.xml in zip"],
  ])("adds nothing for %s", (_, failure) => {
    expect(withMissingStyles(without("xl/styles.xml"), failure)).toBeNull();
  });

  it("reads a package that has its styles part as it stands", () => {
    const bytes = workbookBytes({ S: [["a"]] });
    expect(openWorkbook(bytes).data).toBe(bytes);
  });
});

// 64 MB of text in workbooks of some hundred kilobytes: what the reader's worker holds while the
// file is shown is what it shows of them, whatever the reader made of their texts on its way.
describe("readWorkbook: the texts held after the read", () => {
  const columns = ["A", "B", "C", "D", "E", "F", "G", "H"];
  const millionCharacterCells = () =>
    rawWorkbook(
      "A1:H8",
      Array.from({ length: 8 }, (_, r) => row(r + 1, columns.map((c) => `<c r="${c}${r + 1}" t="inlineStr"><is><t>${"a".repeat(1_000_000)}</t></is></c>`).join(""))).join(""),
    );
  const longSharedTexts = () =>
    rawWorkbook(
      "A1:B10000",
      Array.from({ length: 10_000 }, (_, r) => row(r + 1, `<c r="A${r + 1}" t="s"><v>${2 * r}</v></c><c r="B${r + 1}" t="s"><v>${2 * r + 1}</v></c>`)).join(""),
      Array.from({ length: 20_000 }, (_, n) => `${String(n).padStart(12, "0")}${"a long shared text ".repeat(168)}`),
    );
  it.each([
    ["64 cells of a million characters", millionCharacterCells, "A1", `${"a".repeat(MAX_CELL_CHARS)}…（单元格共 1000000 个字符，只显示前 32767 个）`],
    ["20,000 distinct shared texts of 3,200 characters", longSharedTexts, "B500", `000000000999${"a long shared text ".repeat(168)}`],
  ])("%s: every shown cell's text, and under 16 MiB held", (_, bytesOf, ref, text) => {
    const bytes = bytesOf();
    const before = liveHeapBytes();
    const book = readWorkbook(bytes);
    const held = liveHeapBytes() - before;
    const shown = shownSheet(bytes, book, 0);
    const { r, c } = utils.decode_cell(ref);
    expect(shown.rows[r]!.find(([column]) => column === c)?.[1]).toBe(text);
    expect(shown.rows.flat().length).toBe(shown.rows.length * shown.columns);
    expect(held).toBeLessThan(16 << 20);
  }, 300_000);
});

describe("sheetNotice", () => {
  const shape = (rows: number, columns: number, usedRows: number, usedColumns: number, moreRows = false): ShownSheet => ({
    rows: Array.from({ length: rows }, () => []),
    columns,
    usedRows,
    usedColumns,
    moreRows,
  });
  it.each([
    ["a sheet shown whole", shape(30, 4, 30, 4), null],
    ["an empty sheet", shape(0, 0, 0, 0), null],
    ["columns left out", shape(2, 64, 2, 16384), "工作表较大，预览只显示前 2 行、前 64 列（共 2 行、16384 列）。完整内容请用默认程序打开。"],
    ["rows below the rows read", shape(500, 3, 501, 3, true), "工作表较大，预览只显示前 500 行、前 3 列（共 500 行以上、3 列）。完整内容请用默认程序打开。"],
    ["rows of a sheet read whole", shape(500, 40, 900, 300), "工作表较大，预览只显示前 500 行、前 40 列（共 900 行、300 列）。完整内容请用默认程序打开。"],
  ])("%s", (_, shown, text) => {
    expect(sheetNotice(shown)).toBe(text);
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
    [{ rows: [], columns: 0 }, { width: 96, height: 0 }],
    [{ rows: [[], [], []], columns: 3 }, { width: 288, height: 84 }],
  ])("%j gives %j", (shown, size) => {
    expect(sheetOverlaySize(shown)).toEqual(size);
  });
});
