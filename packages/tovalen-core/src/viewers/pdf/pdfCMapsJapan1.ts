/// <reference types="vite/client" />
// pdf.js's character maps of the Adobe-Japan1 collection (Japanese).
export default import.meta.glob<string>([
  "../../../../../node_modules/pdfjs-dist/cmaps/{Adobe-Japan1-,UniJIS,78,83pv,90,Add-,EUC-,Ext-,NWP-,RKSJ-}*.bcmap",
  "../../../../../node_modules/pdfjs-dist/cmaps/{H,V,Hankaku,Hiragana,Katakana,Roman,WP-Symbol}.bcmap",
], {
  query: "?inline",
  import: "default",
  eager: true,
  exhaustive: true,
});
