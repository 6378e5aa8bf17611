/// <reference types="vite/client" />
// pdf.js's Type 1 stand-ins for the standard fonts (Symbol and ZapfDingbats among them).
export default import.meta.glob<string>("../../../../../node_modules/pdfjs-dist/standard_fonts/Foxit*.pfb", {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
