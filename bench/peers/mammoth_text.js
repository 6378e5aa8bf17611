// The raw text of a .docx as mammoth extracts it; prints its length.
const mammoth = require("mammoth");
mammoth.extractRawText({ path: process.argv[2] }).then((result) => process.stdout.write(`${result.value.length}\n`));
