// What a workbook's shared texts cost the reader before it reads them. The reader keeps every
// shared text as several strings and an object (some 300 bytes for an empty one): 10,000,000
// empty texts compress to a small file and took the window past 2.7 GB. The part is inflated on
// its own and its texts are counted in one walk over its bytes; a workbook past either bound is
// refused before the reader starts.
import { unzipSync } from "fflate";

import { nameByte } from "./cellTexts";

/** Shared texts read at most: five times those of a 200,000-cell sheet of distinct texts. */
export const MAX_SHARED_STRINGS = 1_000_000;
/** Bytes of the shared-texts part read at most (its texts' characters are fewer). */
export const MAX_SHARED_STRINGS_BYTES = 64 * 1024 * 1024;

const LT = 0x3c;
const COLON = 0x3a;

/** The shared texts (`si` elements, of any prefix) that the part's bytes open. */
export function countSharedStrings(part: Uint8Array): number {
  let count = 0;
  for (let i = 0; i < part.length; i++) {
    if (part[i] !== LT) continue;
    let end = i + 1;
    let local = end;
    while (end < part.length && nameByte(part[end]!)) {
      if (part[end] === COLON) local = end + 1;
      end++;
    }
    if (end - local === 2 && part[local] === 0x73 && part[local + 1] === 0x69) count++; // "si"
    i = end - 1;
  }
  return count;
}

/** Throws when the package's shared texts pass either bound; a package without them passes. */
export function checkSharedStrings(data: Uint8Array, maxCount = MAX_SHARED_STRINGS, maxBytes = MAX_SHARED_STRINGS_BYTES): void {
  const parts = unzipSync(data, { filter: (file) => /(^|\/)sharedStrings[^/]*\.xml$/i.test(file.name) });
  let count = 0;
  let bytes = 0;
  for (const part of Object.values(parts)) {
    bytes += part.length;
    count += countSharedStrings(part);
  }
  if (count > maxCount || bytes > maxBytes) {
    const mib = (n: number) => `${(n / 1024 / 1024).toFixed(1)} MiB`;
    throw new Error(
      `工作簿的共享文本共 ${count} 条、${mib(bytes)}，超过预览上限（${maxCount} 条、${mib(maxBytes)}）。完整内容请用默认程序打开。`,
    );
  }
}
