// Workbooks written as raw packages, for the tests: a sheet's dimension record and cells, and
// its shared texts, as a hostile file gives them.
import { strToU8, zipSync } from "fflate";

// A package of one sheet whose dimension record and sheet data are given as they stand, with a
// table of shared texts when `sharedTexts` is given (a text that begins with "<" is the markup
// of its `si` element as it stands).
export function rawWorkbook(dimension: string | null, sheetData: string, sharedTexts?: string[]): Uint8Array {
  const main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return zipSync({
    "[Content_Types].xml": strToU8(
      '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
        (sharedTexts === undefined
          ? ""
          : '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>') +
        "</Types>",
    ),
    "_rels/.rels": strToU8(
      `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    ),
    "xl/workbook.xml": strToU8(`<?xml version="1.0"?><workbook xmlns="${main}" xmlns:r="${rel}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>`),
    "xl/_rels/workbook.xml.rels": strToU8(
      `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/worksheet" Target="worksheets/sheet1.xml"/>` +
        (sharedTexts === undefined ? "" : `<Relationship Id="rId2" Type="${rel}/sharedStrings" Target="sharedStrings.xml"/>`) +
        "</Relationships>",
    ),
    "xl/worksheets/sheet1.xml": strToU8(
      `<?xml version="1.0"?><worksheet xmlns="${main}">${dimension === null ? "" : `<dimension ref="${dimension}"/>`}<sheetData>${sheetData}</sheetData></worksheet>`,
    ),
    ...(sharedTexts === undefined
      ? {}
      : { "xl/sharedStrings.xml": strToU8(`<?xml version="1.0"?><sst xmlns="${main}">${sharedTexts.map((t) => (t.startsWith("<") ? `<si>${t}</si>` : `<si><t>${t}</t></si>`)).join("")}</sst>`) }),
  });
}

export const row = (r: number, cells: string) => `<row r="${r}">${cells}</row>`;
export const number = (ref: string, v: number) => `<c r="${ref}"><v>${v}</v></c>`;
