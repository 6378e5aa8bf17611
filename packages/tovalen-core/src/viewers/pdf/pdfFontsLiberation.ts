/// <reference types="vite/client" />
// pdf.js's TrueType stand-ins for Helvetica and Arial.
export default import.meta.glob<string>("../../../../../node_modules/pdfjs-dist/standard_fonts/Liberation*.ttf", {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
