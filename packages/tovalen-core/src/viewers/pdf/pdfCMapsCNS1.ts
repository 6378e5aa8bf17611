/// <reference types="vite/client" />
// pdf.js's character maps of the Adobe-CNS1 collection (traditional Chinese).
export default import.meta.glob<string>("../../../../../node_modules/pdfjs-dist/cmaps/{Adobe-CNS1-,UniCNS-,B5,CNS,ETen,ETHK,HK}*.bcmap", {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
