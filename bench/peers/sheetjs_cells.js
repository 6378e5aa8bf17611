// Every cell of a .xlsx as SheetJS reads it; prints how many hold a value.
const XLSX = require("xlsx");
const book = XLSX.readFile(process.argv[2], { dense: true });
let cells = 0;
for (const name of book.SheetNames) {
  const sheet = book.Sheets[name];
  // Dense sheets are arrays of rows (0.18 keeps them on the sheet itself, later versions in "!data").
  const rows = sheet["!data"] || Object.keys(sheet).filter((k) => /^\d+$/.test(k)).map((k) => sheet[k]);
  for (const row of rows) for (const cell of row || []) if (cell) cells += 1;
}
process.stdout.write(`${cells}\n`);
