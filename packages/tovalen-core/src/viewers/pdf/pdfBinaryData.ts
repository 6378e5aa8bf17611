// The character maps and standard fonts that pdf.js asks for when a PDF uses a font it does not
// embed (a CJK font such as STSong-Light under UniGB-UCS2-H, or Symbol). They are carried in the
// page itself, grouped into a few chunks of the page's own origin (one per character collection,
// two for the fonts), and a chunk is fetched only when a document first needs one of its files:
// the page's policy admits no fetch of page files, and the first load stays as it was.
//
// pdf.js hands this class's `fetch` the requests of its worker ("FetchBinaryData"): a character
// map by name ("UniGB-UCS2-H.bcmap") or a font file ("FoxitSymbol.pfb").
type DataTable = Record<string, string>;
type Loader = () => Promise<{ default: DataTable }>;

const CMAP_FAMILIES: readonly { pattern: RegExp; load: Loader }[] = [
  { pattern: /^(Adobe-GB1-|UniGB-|GB)/, load: () => import("./pdfCMapsGB1") },
  { pattern: /^(Adobe-CNS1-|UniCNS-|B5|CNS|ETen|ETHK|HK)/, load: () => import("./pdfCMapsCNS1") },
  { pattern: /^(Adobe-Korea1-|UniKS-|KSC)/, load: () => import("./pdfCMapsKorea1") },
  {
    pattern: /^((Adobe-Japan1-|UniJIS|78|83pv|90|Add-|EUC-|Ext-|NWP-|RKSJ-).*|H|V|Hankaku|Hiragana|Katakana|Roman|WP-Symbol)\.bcmap$/,
    load: () => import("./pdfCMapsJapan1"),
  },
];

const FONT_GROUPS: readonly { pattern: RegExp; load: Loader }[] = [
  { pattern: /^Foxit\w*\.pfb$/, load: () => import("./pdfFontsFoxit") },
  { pattern: /^Liberation[\w-]*\.ttf$/, load: () => import("./pdfFontsLiberation") },
];

/** The chunk that holds `filename` of `kind`, or null when the page carries no such file. */
export function pdfDataLoader(kind: string, filename: string): Loader | null {
  const groups = kind === "cMapUrl" ? CMAP_FAMILIES : kind === "standardFontDataUrl" ? FONT_GROUPS : [];
  if (!/^[\w-]+\.(bcmap|pfb|ttf)$/.test(filename)) return null;
  return groups.find((group) => group.pattern.test(filename))?.load ?? null;
}

/** The bytes of a base64 data URL, as the bundler inlines a file. */
export function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(",");
  if (comma < 0 || !url.slice(0, comma).endsWith(";base64")) throw new Error("not a base64 data URL");
  const text = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The file of `kind` named `filename` from the chunk that carries it; rejects for any other. */
export async function embeddedPdfData(kind: string, filename: string): Promise<Uint8Array> {
  const load = pdfDataLoader(kind, filename);
  if (load !== null) {
    const table = (await load()).default;
    const key = Object.keys(table).find((path) => path.endsWith(`/${filename}`));
    if (key !== undefined) return dataUrlBytes(table[key]!);
  }
  throw new Error(`the page carries no ${kind} file ${filename}`);
}

/** pdf.js's `BinaryDataFactory`: it is constructed with the URLs of its options, which it ignores. */
export class EmbeddedPdfDataFactory {
  fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    return embeddedPdfData(kind, filename);
  }
}
