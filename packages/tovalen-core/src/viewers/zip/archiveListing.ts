// The listing an archive viewer shows: entries from the central directory, sorted with the
// locale-aware comparison, and the text of the archive's unit.
import type { ZipDirectoryEntry } from "./centralDirectory";

export interface ZipEntry {
  name: string;
  size: number;
  isDir: boolean;
  empty: boolean;
}

/** Archives larger than this are not listed. */
export const SIZE_GUARD = 50 * 1024 * 1024;
/** Bytes the check of an archive's entries inflates at most, all entries together. */
export const CHECK_LIMIT = 512 * 1024 * 1024;

export function listEntries(directory: readonly ZipDirectoryEntry[]): ZipEntry[] {
  return directory
    .map(({ name, size }) => {
      const isDir = name.endsWith("/");
      return { name, size, isDir, empty: !isDir && size === 0 };
    })
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** One line per entry in list order, " [空文件]" after an empty file. */
export function listingText(entries: readonly ZipEntry[]): string {
  return entries.map((entry) => (entry.empty ? `${entry.name} [空文件]` : entry.name)).join("\n");
}
