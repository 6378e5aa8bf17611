// A copy of an archive with one more entry, stored uncompressed after the last entry and listed
// last in the directory; the entries already there are copied byte for byte, never inflated.
import { directoryEnd, ZipFormatError } from "./centralDirectory";
import { crc32 } from "./crc32";

const LOCAL_SIZE = 30;
const ENTRY_SIZE = 46;
const END_SIZE = 22;
const UTF8_NAME = 0x0800;
// 1980-01-01, the earliest date the format holds.
const DOS_DATE = 0x21;

/**
 * The archive with `name` added, holding `data`. Throws ZipFormatError for an archive whose end
 * record uses zip64 markers or is one record short of needing them (such an archive is past
 * what the previews read anyway).
 */
export function appendStoredEntry(bytes: Uint8Array, name: string, data: Uint8Array): Uint8Array {
  const end = directoryEnd(bytes);
  // One more record must still fit the ordinary end record's 16-bit count.
  if (end.zip64 || end.count >= 0xfffe) throw new ZipFormatError("zip64 压缩包不能追加条目");
  const nameBytes = new TextEncoder().encode(name);
  const crc = crc32(data);
  const entryAt = end.offset;
  const directoryAt = entryAt + LOCAL_SIZE + nameBytes.length + data.length;
  const directorySize = end.size + ENTRY_SIZE + nameBytes.length;
  const out = new Uint8Array(directoryAt + directorySize + END_SIZE);
  const view = new DataView(out.buffer);
  out.set(bytes.subarray(0, entryAt));
  // Fields shared by the local header (from offset 4) and the directory record (from offset 6).
  const common = (at: number) => {
    view.setUint16(at, 20, true);
    view.setUint16(at + 2, UTF8_NAME, true);
    view.setUint16(at + 4, 0, true);
    view.setUint16(at + 6, 0, true);
    view.setUint16(at + 8, DOS_DATE, true);
    view.setUint32(at + 10, crc, true);
    view.setUint32(at + 14, data.length, true);
    view.setUint32(at + 18, data.length, true);
    view.setUint16(at + 22, nameBytes.length, true);
  };
  view.setUint32(entryAt, 0x04034b50, true);
  common(entryAt + 4);
  out.set(nameBytes, entryAt + LOCAL_SIZE);
  out.set(data, entryAt + LOCAL_SIZE + nameBytes.length);
  out.set(bytes.subarray(end.offset, end.offset + end.size), directoryAt);
  const recordAt = directoryAt + end.size;
  view.setUint32(recordAt, 0x02014b50, true);
  view.setUint16(recordAt + 4, 20, true);
  common(recordAt + 6);
  view.setUint32(recordAt + 42, entryAt, true);
  out.set(nameBytes, recordAt + ENTRY_SIZE);
  const endAt = recordAt + ENTRY_SIZE + nameBytes.length;
  view.setUint32(endAt, 0x06054b50, true);
  view.setUint16(endAt + 8, end.count + 1, true);
  view.setUint16(endAt + 10, end.count + 1, true);
  view.setUint32(endAt + 12, directorySize, true);
  view.setUint32(endAt + 16, directoryAt, true);
  return out;
}
