// A .docx converted to HTML by mammoth with its default options, as the Word preview's worker
// converts it; prints the HTML's length.
const mammoth = require("mammoth");
mammoth.convertToHtml({ path: process.argv[2] }).then((result) => process.stdout.write(`${result.value.length}\n`));
