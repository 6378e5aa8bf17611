// The Word and sheet previews hand a package's bytes to a converter that inflates its parts in
// memory. Before that, the package must fit a bound: the sizes its directory records, and the
// sizes its entries really inflate to (a directory may understate them).
import { readZipDirectory, type ZipDirectoryEntry } from "./centralDirectory";
import { checkEntries } from "./inflateCheck";

/** Bytes a Word or Excel package may inflate to, all parts together, to be previewed. */
export const OFFICE_INFLATE_LIMIT = 256 * 1024 * 1024;

/** The package would inflate past the preview's bound. */
export class PackageTooLargeError extends Error {
  override name = "PackageTooLargeError";
}

/** A size for a message, in whole mebibytes rounded up. */
export const mib = (bytes: number) => `${Math.ceil(bytes / (1024 * 1024))} MiB`;

/**
 * The package's entries, once it inflates to at most `limit` bytes and every entry reads to its
 * recorded size; rejects with PackageTooLargeError past the bound and ZipFormatError for a
 * damaged package.
 */
export async function checkOfficePackage(
  bytes: Uint8Array,
  isCurrent: () => boolean,
  limit: number = OFFICE_INFLATE_LIMIT,
): Promise<ZipDirectoryEntry[]> {
  const entries = readZipDirectory(bytes);
  const declared = entries.reduce((sum, entry) => sum + entry.size, 0);
  if (declared > limit) {
    throw new PackageTooLargeError(`文件解压后共 ${mib(declared)}，超过预览上限 ${mib(limit)}`);
  }
  const check = await checkEntries(bytes, entries, { limit, isCurrent });
  if (check.state === "stopped") {
    throw new PackageTooLargeError(`条目 ${check.entry} 解压时总量超过预览上限 ${mib(limit)}`);
  }
  return entries;
}
