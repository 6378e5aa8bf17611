// One part of a package read at once, on the calling thread: for the small parts a reader needs
// before any other (the content types), in a package that already passed the previews' bound.
import { inflateSync } from "fflate";

import { entryBytes, readZipDirectory, ZipFormatError } from "./centralDirectory";
import { UnsupportedMethodError } from "./compressionMethod";

/** The part named exactly `name`, inflated, or null when the package has none. */
export function packagePart(bytes: Uint8Array, name: string): Uint8Array | null {
  const entry = readZipDirectory(bytes).find((candidate) => candidate.name === name);
  if (entry === undefined) return null;
  const data = entryBytes(bytes, entry);
  if (entry.method === 0) return data;
  if (entry.method !== 8) throw new UnsupportedMethodError(entry.name, entry.method);
  const part = inflateSync(data, { out: new Uint8Array(entry.size) });
  if (part.byteLength !== entry.size) throw new ZipFormatError(`条目 ${entry.name} 解压后与目录记录的 ${entry.size} 字节不符`);
  return part;
}
