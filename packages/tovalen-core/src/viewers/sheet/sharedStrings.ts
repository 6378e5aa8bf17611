// What a workbook's shared texts cost the reader before it reads them. The reader keeps every
// shared text as several strings and an object (some 300 bytes for an empty one): 10,000,000
// empty texts compress to a small file and took the window past 2.7 GB. The part is inflated on
// its own, a slice at a time (never held whole: it may be 64 MiB), and its texts are counted as
// it goes; a workbook past either bound is refused before the reader starts.
import { readZipDirectory } from "../zip/centralDirectory";
import { streamEntry } from "../zip/rewriteEntries";
import { nameByte } from "./cellTexts";

/** Shared texts read at most: five times those of a 200,000-cell sheet of distinct texts. */
export const MAX_SHARED_STRINGS = 1_000_000;
/** Bytes of the shared-texts part read at most (its texts' characters are fewer). */
export const MAX_SHARED_STRINGS_BYTES = 64 * 1024 * 1024;

const LT = 0x3c;
const COLON = 0x3a;

/** Counts the shared texts (`si` elements, of any prefix) that a part's bytes open, given a slice at a time. */
export class SharedStringCount {
  count = 0;
  // Within an element's name: the bytes of its local part (after its last colon) so far, and
  // whether they spell "si" so far.
  private inName = false;
  private local = 0;
  private spellsSi = false;

  push(chunk: Uint8Array, final: boolean): void {
    let i = 0;
    while (i < chunk.length) {
      if (!this.inName) {
        const lt = chunk.indexOf(LT, i);
        if (lt < 0) break;
        this.inName = true;
        this.local = 0;
        this.spellsSi = false;
        i = lt + 1;
        continue;
      }
      const b = chunk[i]!;
      if (!nameByte(b)) {
        this.endName();
        continue; // the byte may open the next element
      }
      if (b === COLON) this.local = 0;
      else {
        this.local++;
        this.spellsSi = this.local === 1 ? b === 0x73 : this.spellsSi && this.local === 2 && b === 0x69; // "si"
      }
      i++;
    }
    if (final && this.inName) this.endName();
  }

  private endName(): void {
    if (this.local === 2 && this.spellsSi) this.count++;
    this.inName = false;
  }
}

/** The shared texts that the part's bytes open. */
export function countSharedStrings(part: Uint8Array): number {
  const counted = new SharedStringCount();
  counted.push(part, true);
  return counted.count;
}

/** The names of shared-text parts. */
export const SHARED_TEXTS = /(^|\/)sharedStrings[^/]*\.xml$/i;

/** Throws when the package's shared texts pass either bound; a package without them passes. */
export function checkSharedStrings(data: Uint8Array, maxCount = MAX_SHARED_STRINGS, maxBytes = MAX_SHARED_STRINGS_BYTES): void {
  let count = 0;
  let bytes = 0;
  for (const entry of readZipDirectory(data)) {
    if (!SHARED_TEXTS.test(entry.name)) continue;
    const counted = new SharedStringCount();
    streamEntry(data, entry, (chunk, final) => {
      bytes += chunk.length;
      counted.push(chunk, final);
    });
    count += counted.count;
  }
  if (count > maxCount || bytes > maxBytes) {
    const mib = (n: number) => `${(n / 1024 / 1024).toFixed(1)} MiB`;
    throw new Error(
      `工作簿的共享文本共 ${count} 条、${mib(bytes)}，超过预览上限（${maxCount} 条、${mib(maxBytes)}）。完整内容请用默认程序打开。`,
    );
  }
}
