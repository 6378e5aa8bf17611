/// <reference types="vite/client" />
// pdf.js's character maps of the Adobe-GB1 collection (simplified Chinese).
export default import.meta.glob<string>("../../../../../node_modules/pdfjs-dist/cmaps/{Adobe-GB1-,UniGB-,GB}*.bcmap", {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
