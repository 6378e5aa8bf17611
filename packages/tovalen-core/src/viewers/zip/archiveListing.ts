// The listing an archive viewer shows: entries from the central directory, sorted with a
// language-aware comparison of a fixed language, and the text of the archive's unit.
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

// The page's default language follows the process's locale: under C.UTF-8 it compares by code
// point and puts "B.txt" before "a.txt". A fixed language lists an archive alike everywhere.
const NAME_ORDER = new Intl.Collator("en");

export function listEntries(directory: readonly ZipDirectoryEntry[]): ZipEntry[] {
  return directory
    .map(({ name, size }) => {
      const isDir = name.endsWith("/");
      return { name, size, isDir, empty: !isDir && size === 0 };
    })
    .sort((a, b) => NAME_ORDER.compare(a.name, b.name));
}

/** One line per entry in list order, " [空文件]" after an empty file. */
export function listingText(entries: readonly ZipEntry[]): string {
  return entries.map((entry) => (entry.empty ? `${entry.name} [空文件]` : entry.name)).join("\n");
}
