// A long table cut into tables of a few rows each, so that the preview sanitises, inserts and
// lays out a table a slice at a time: the web view lays a table out whole, so a table of
// thousands of rows put in at once held the page's thread for many seconds. The converter
// writes a table as "<table>" with its rows, either directly or in one "<thead>" and one
// "<tbody>", and closes every element it opens; the rows are found by counting tags as the
// blocks are (wordBlocks). A cut is never made inside a cell that spans rows (rowspan). The
// cutting is done where the document is converted (a worker); each slice's opening tag says
// that it is one, how many rows it has and whether slices of the same table come before it
// (the converter writes "<table>" bare, and the sanitiser drops these attributes).

/** Rows in one slice of a long table. */
export const TABLE_SLICE_ROWS = 100;

const SLICE_ROWS = "data-docx-rows";
const SLICE_CONTINUED = "data-docx-rows-continued";
const SLICE = /^<table data-docx-rows="(\d+)"( data-docx-rows-continued="")?>/;

/** For a slice of a long table (tableSlices): its rows, and whether slices of the same table come before it. */
export function tableSliceOf(block: string): { rows: number; continued: boolean } | null {
  const found = block.startsWith("<table ") ? SLICE.exec(block.slice(0, 64)) : null;
  return found ? { rows: Number(found[1]), continued: found[2] !== undefined } : null;
}

/** `blocks` with each long table cut into slices (tableSlices). */
export function withTableSlices(blocks: readonly string[]): string[] {
  const sliced: string[] = [];
  for (const block of blocks) for (const slice of tableSlices(block)) sliced.push(slice);
  return sliced;
}

interface Row {
  start: number;
  end: number;
  /** The group ("thead" or "tbody") the row is in, or "" for a row directly in the table. */
  group: string;
}

/** Whether the tag at `at` ("<name" or "</name") is of element `name` (in lower case, as the converter writes it). */
function isTag(html: string, at: number, name: string): boolean {
  const start = html[at + 1] === "/" ? at + 2 : at + 1;
  if (!html.startsWith(name, start)) return false;
  const after = html[start + name.length];
  return after === ">" || after === " " || after === "/";
}

/** The rows of `table` at its own level (not those of a table inside a cell), or null when it is no table the converter writes. */
function rowsOf(table: string): { rows: Row[]; spanEnds: number[] } | null {
  if (!table.startsWith("<table")) return null;
  const rows: Row[] = [];
  // For each row, the index of the first row after it that a cell of it, or of a row above it, does not reach.
  const spanEnds: number[] = [];
  // Elements open at this tag, and the group the table's rows are in there.
  let depth = 0;
  let inGroup = "";
  let reach = 0;
  for (let at = table.indexOf("<"); at !== -1; at = table.indexOf("<", at + 1)) {
    const close = table.indexOf(">", at);
    if (close === -1) return null;
    const group = isTag(table, at, "thead") ? "thead" : isTag(table, at, "tbody") ? "tbody" : "";
    if (table[at + 1] === "/") {
      depth--;
      if (depth === 1 && group !== "") inGroup = "";
      else if (depth === (inGroup === "" ? 1 : 2) && isTag(table, at, "tr")) {
        const row = rows[rows.length - 1];
        if (row === undefined) return null;
        row.end = close + 1;
        spanEnds.push(Math.max(reach, rows.length));
      }
    } else if (table[close - 1] !== "/") {
      if (depth === 1 && group !== "") inGroup = group;
      else if (depth === (inGroup === "" ? 1 : 2) && isTag(table, at, "tr")) rows.push({ start: at, end: at, group: inGroup });
      else if (depth === (inGroup === "" ? 2 : 3) && (isTag(table, at, "td") || isTag(table, at, "th"))) {
        const span = /\browspan="(\d+)"/.exec(table.slice(at, close));
        if (span) reach = Math.max(reach, rows.length - 1 + Number(span[1]));
      }
      depth++;
    }
    at = close;
  }
  return { rows, spanEnds };
}

/**
 * `block` as tables of about `most` rows each, in order, each with an opening tag that marks it
 * as a slice and its rows in the groups they were in; a block that is no table, or a table of
 * no more than `most` rows, is answered as it is, alone.
 */
export function tableSlices(block: string, most = TABLE_SLICE_ROWS): string[] {
  const found = rowsOf(block);
  if (found === null || found.rows.length <= most) return [block];
  const { rows, spanEnds } = found;
  const slices: string[] = [];
  let first = 0;
  for (let i = 0; i < rows.length; i++) {
    const last = i === rows.length - 1;
    // A slice closes after `most` rows, or later where no cell spans into the next row.
    if (!last && (i + 1 - first < most || spanEnds[i]! > i + 1)) continue;
    const parts = [`<table ${SLICE_ROWS}="${i + 1 - first}"${first > 0 ? ` ${SLICE_CONTINUED}=""` : ""}>`];
    let group = "";
    for (let r = first; r <= i; r++) {
      const row = rows[r]!;
      if (row.group !== group) {
        if (group !== "") parts.push(`</${group}>`);
        if (row.group !== "") parts.push(`<${row.group}>`);
        group = row.group;
      }
      parts.push(block.slice(row.start, row.end));
    }
    if (group !== "") parts.push(`</${group}>`);
    parts.push("</table>");
    slices.push(parts.join(""));
    first = i + 1;
  }
  return slices;
}
