// The entries of a zip archive read from its central directory: names and sizes as the archive
// records them, without inflating a byte. Zip64 records are followed, so archives of more than
// 65,535 entries or of entries past 4 GiB are listed with their true counts and sizes.

export interface ZipDirectoryEntry {
  /** The name as stored: UTF-8 when the entry says so, else each byte as one character. */
  name: string;
  /** General-purpose flags; bit 0 marks an encrypted entry, bit 11 a UTF-8 name. */
  flags: number;
  /** 0 stored, 8 deflate; any other method cannot be read by the page. */
  method: number;
  /** The CRC-32 of the entry's contents, as recorded. */
  crc: number;
  compressedSize: number;
  /** Bytes of the entry after decompression, as the directory records it. */
  size: number;
  /** Where the entry's local header starts. */
  localOffset: number;
}

/** The archive's structure cannot be read. */
export class ZipFormatError extends Error {
  override name = "ZipFormatError";
}

const LOCAL_SIGNATURE = 0x04034b50;
const END_SIGNATURE = 0x06054b50;
const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const ZIP64_END_SIGNATURE = 0x06064b50;
const ENTRY_SIGNATURE = 0x02014b50;
const END_SIZE = 22;
const MAX_COMMENT = 0xffff;
const U16_MAX = 0xffff;
const U32_MAX = 0xffffffff;

const utf8 = new TextDecoder("utf-8");

function u64(view: DataView, at: number): number {
  const value = view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32;
  if (!Number.isSafeInteger(value)) throw new ZipFormatError("zip64 记录中的数值过大");
  return value;
}

function latin1(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x2000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
  }
  return text;
}

// The end record nearest the end of the file whose comment reaches exactly to the end, else the
// nearest one at all (some writers leave trailing bytes).
function findEnd(view: DataView): number {
  const lowest = Math.max(0, view.byteLength - END_SIZE - MAX_COMMENT);
  let loose = -1;
  for (let at = view.byteLength - END_SIZE; at >= lowest; at--) {
    if (view.getUint32(at, true) !== END_SIGNATURE) continue;
    if (at + END_SIZE + view.getUint16(at + 20, true) === view.byteLength) return at;
    if (loose < 0) loose = at;
  }
  if (loose < 0) throw new ZipFormatError("找不到压缩包的目录结尾记录");
  return loose;
}

interface DirectoryPlace {
  count: number;
  offset: number;
  size: number;
}

function directoryPlace(view: DataView, end: number): DirectoryPlace {
  let count = view.getUint16(end + 10, true);
  let size = view.getUint32(end + 12, true);
  let offset = view.getUint32(end + 16, true);
  if (view.getUint16(end + 4, true) !== 0 && count !== U16_MAX) {
    throw new ZipFormatError("不支持分卷压缩包");
  }
  if (count === U16_MAX || size === U32_MAX || offset === U32_MAX) {
    const locator = end - 20;
    if (locator >= 0 && view.getUint32(locator, true) === ZIP64_LOCATOR_SIGNATURE) {
      const zip64End = u64(view, locator + 8);
      if (zip64End + 56 > view.byteLength || view.getUint32(zip64End, true) !== ZIP64_END_SIGNATURE) {
        throw new ZipFormatError("zip64 目录结尾记录损坏");
      }
      count = u64(view, zip64End + 32);
      size = u64(view, zip64End + 40);
      offset = u64(view, zip64End + 48);
    }
  }
  if (offset + size > view.byteLength) throw new ZipFormatError("目录超出了文件末尾");
  return { count, offset, size };
}

// Fills the sizes and the offset that the record marks as kept in its zip64 extra field.
function applyZip64(view: DataView, extraStart: number, extraEnd: number, entry: ZipDirectoryEntry): void {
  for (let at = extraStart; at + 4 <= extraEnd; ) {
    const id = view.getUint16(at, true);
    const length = view.getUint16(at + 2, true);
    const body = at + 4;
    if (body + length > extraEnd) break;
    if (id === 0x0001) {
      let field = body;
      const next = (): number => {
        if (field + 8 > body + length) throw new ZipFormatError(`条目 ${entry.name} 的 zip64 字段不完整`);
        const value = u64(view, field);
        field += 8;
        return value;
      };
      if (entry.size === U32_MAX) entry.size = next();
      if (entry.compressedSize === U32_MAX) entry.compressedSize = next();
      if (entry.localOffset === U32_MAX) entry.localOffset = next();
      return;
    }
    at = body + length;
  }
}

/**
 * Where the directory is and how many records it holds; `zip64` when the end record leaves any
 * of them to zip64 records. Throws ZipFormatError.
 */
export function directoryEnd(bytes: Uint8Array): DirectoryPlace & { zip64: boolean } {
  if (bytes.byteLength < END_SIZE) throw new ZipFormatError("文件太短，不是 zip 压缩包");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEnd(view);
  const zip64 = view.getUint16(end + 10, true) === U16_MAX || view.getUint32(end + 12, true) === U32_MAX || view.getUint32(end + 16, true) === U32_MAX;
  return { ...directoryPlace(view, end), zip64 };
}

/** Every entry of the archive in the directory's order. Throws ZipFormatError. */
export function readZipDirectory(bytes: Uint8Array): ZipDirectoryEntry[] {
  if (bytes.byteLength < END_SIZE) throw new ZipFormatError("文件太短，不是 zip 压缩包");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const place = directoryPlace(view, findEnd(view));
  const entries: ZipDirectoryEntry[] = [];
  const limit = place.offset + place.size;
  let at = place.offset;
  for (let i = 0; i < place.count; i++) {
    if (at + 46 > limit || view.getUint32(at, true) !== ENTRY_SIGNATURE) {
      throw new ZipFormatError(`目录第 ${i + 1} 条记录损坏`);
    }
    const flags = view.getUint16(at + 8, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const nameStart = at + 46;
    const extraStart = nameStart + nameLength;
    const next = extraStart + extraLength + commentLength;
    if (next > limit) throw new ZipFormatError(`目录第 ${i + 1} 条记录超出目录`);
    const nameBytes = bytes.subarray(nameStart, extraStart);
    const entry: ZipDirectoryEntry = {
      name: flags & 0x800 ? utf8.decode(nameBytes) : latin1(nameBytes),
      flags,
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      localOffset: view.getUint32(at + 42, true),
    };
    applyZip64(view, extraStart, extraStart + extraLength, entry);
    entries.push(entry);
    at = next;
  }
  return entries;
}

/** The entry's stored (possibly compressed) bytes, found through its local header. */
export function entryBytes(bytes: Uint8Array, entry: ZipDirectoryEntry): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = entry.localOffset;
  if (at + 30 > bytes.byteLength || view.getUint32(at, true) !== LOCAL_SIGNATURE) {
    throw new ZipFormatError(`条目 ${entry.name} 的本地记录损坏`);
  }
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const end = start + entry.compressedSize;
  if (end > bytes.byteLength) throw new ZipFormatError(`条目 ${entry.name} 的数据超出了文件末尾`);
  return bytes.subarray(start, end);
}
