// The package of a Word document as the converter reads it, and the conversion through it. The
// converter builds a tree of every XML element it reads, the page then lays out every paragraph
// it writes, and every picture becomes a copy in text: its cost in memory follows what it reads,
// not the package's size (a 160 KB file whose document part inflates to 64 MiB took the page to
// gigabytes). So each part is inflated only when the converter asks for it, and its cost is
// estimated first, from its bytes and, for a part read as text (XML), from its markup (each "<"
// opens or closes an element). Past a bound the conversion fails with DocumentTooLargeError.
/// <reference path="./mammothUnzip.d.ts" />
import { inflateSync } from "fflate";
import mammoth from "mammoth";
import converterUnzip from "mammoth/lib/unzip.js";

import { entryBytes, type ZipDirectoryEntry } from "./centralDirectory";
import { mib } from "./officePackage";

// Page memory per byte the converter reads, text or picture alike, and per "<" of the text, as
// measured in the window (web process, over the page's own): 16 and 32 MiB of text in one
// paragraph +353 and +500 to +580 MB; pictures of 16 and 64 MiB +310 and +920 MB; 100,000
// one-letter paragraphs (600,000 "<") +1.24 GB; 800,000 empty paragraphs +1.9 GB; 50,000 table
// cells (410,000 "<") +1.0 GB; 400,000 runs in one paragraph (1.6 million "<") +2.35 GB.
const COST_PER_BYTE = 20;
const COST_PER_MARKUP = 2560;
/**
 * Estimated page memory past which a document is not converted: with the page's own, a
 * document at the bound is converted and shown in about a gigabyte (32 MiB of text or pictures,
 * or about 260,000 elements).
 */
export const WORD_COST_LIMIT = 640 * 1024 * 1024;

/** The document needs more of the converter than the preview gives it. */
export class DocumentTooLargeError extends Error {
  override name = "DocumentTooLargeError";
}

/** What the converter asks of an opened package. */
interface WordPackage {
  exists(name: string): boolean;
  read(name: string, encoding?: string): Promise<Uint8Array | string>;
}

// In the browser the converter opens a package only from an ArrayBuffer, with a reader of its
// own that inflates whatever it is asked for. Its opener is taught to take an opened package as
// well (`file`), as its build for Node does, so that every read goes through openWordPackage.
const openZip = converterUnzip.openZip;
converterUnzip.openZip = (options) => ("file" in options ? Promise.resolve(options.file) : openZip(options));

// The part where the converter looks for a style map of the file's own; the reader never offers it.
const STYLE_MAP_PART = "mammoth/style-map";
const LESS_THAN = 0x3c;

function markupIn(bytes: Uint8Array): number {
  let count = 0;
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === LESS_THAN) count++;
  return count;
}

function base64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  // A multiple of 3 bytes per piece, so that only the last piece is padded.
  for (let at = 0; at < bytes.byteLength; at += 0x6000) {
    pieces.push(btoa(String.fromCharCode(...bytes.subarray(at, at + 0x6000))));
  }
  return pieces.join("");
}

/**
 * The package over `bytes`, whose `entries` have been checked to inflate to their recorded
 * sizes. A read that takes the estimated cost past `limit` rejects with DocumentTooLargeError:
 * by its bytes before anything is inflated, by its markup before the text is decoded.
 */
function openWordPackage(bytes: Uint8Array, entries: readonly ZipDirectoryEntry[], limit: number): WordPackage {
  const byName = new Map(entries.filter((entry) => entry.name !== STYLE_MAP_PART).map((entry) => [entry.name, entry]));
  let cost = 0;
  const charge = (amount: number, name: string) => {
    cost += amount;
    if (cost > limit) {
      throw new DocumentTooLargeError(`转换该文档预计至少需要 ${mib(cost)} 内存，超过预览上限 ${mib(limit)}（在部件 ${name} 处）`);
    }
  };
  return {
    exists: (name) => byName.has(name),
    read: async (name, encoding) => {
      const entry = byName.get(name);
      if (!entry) throw new Error(`找不到部件 ${name}`);
      charge(entry.size * COST_PER_BYTE, name);
      const stored = entryBytes(bytes, entry);
      const data = entry.method === 0 ? stored.slice() : inflateSync(stored, { out: new Uint8Array(entry.size) });
      if (encoding === undefined) return data;
      if (encoding === "base64") return base64(data);
      charge(markupIn(data) * COST_PER_MARKUP, name);
      return new TextDecoder(encoding).decode(data);
    },
  };
}

/**
 * The document in the package as the converter's HTML, every part read through
 * openWordPackage. A style map of the file's own is never read. Rejects with DocumentTooLargeError
 * past a bound.
 */
export async function convertWordPackage(
  bytes: Uint8Array,
  entries: readonly ZipDirectoryEntry[],
  limit: number = WORD_COST_LIMIT,
): Promise<string> {
  // The converter's type declarations know only its documented inputs. Its option for the
  // file's own style map is off as well.
  const input = { file: openWordPackage(bytes, entries, limit) } as unknown as { arrayBuffer: ArrayBuffer };
  const result = await mammoth.convertToHtml(input, { includeEmbeddedStyleMap: false });
  // The converter leaves out a picture it cannot read, with a message; one past the bound
  // fails the document instead.
  for (const message of result.messages) {
    if (message.type === "error" && message.error instanceof DocumentTooLargeError) throw message.error;
  }
  return result.value;
}
