/// <reference types="vite/client" />
// pdf.js's character maps of the Adobe-Korea1 collection (Korean).
export default import.meta.glob<string>("../../../../../node_modules/pdfjs-dist/cmaps/{Adobe-Korea1-,UniKS-,KSC}*.bcmap", {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
