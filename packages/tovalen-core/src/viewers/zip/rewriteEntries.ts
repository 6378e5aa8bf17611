// An archive's entries read slice by slice, and a copy of the archive with some of them given new
// contents: the other entries are copied as they are stored, never inflated.
import { Deflate, Inflate } from "fflate";

import { entryBytes, ZipFormatError, type ZipDirectoryEntry } from "./centralDirectory";
import { UnsupportedMethodError } from "./compressionMethod";
import { crc32 } from "./crc32";

// Input handed to the inflater at a time: deflate expands at most about 1,032 to 1, so one slice
// never makes more than about 1 MiB of output at once.
const SLICE = 256;

/**
 * Hands the entry's contents to `take` in order, inflated a slice at a time, the last slice
 * marked `final`; the whole of them is never held. Throws UnsupportedMethodError for a method
 * other than stored and deflate.
 */
export function streamEntry(bytes: Uint8Array, entry: ZipDirectoryEntry, take: (chunk: Uint8Array, final: boolean) => void): void {
  const data = entryBytes(bytes, entry);
  if (entry.method === 0) {
    for (let at = 0; ; at += SLICE) {
      const final = at + SLICE >= data.byteLength;
      take(data.subarray(at, at + SLICE), final);
      if (final) return;
    }
  }
  if (entry.method !== 8) throw new UnsupportedMethodError(entry.name, entry.method);
  let ended = false;
  const inflater = new Inflate((chunk, final) => {
    ended ||= final;
    take(chunk, final);
  });
  for (let at = 0; at < data.byteLength || at === 0; at += SLICE) inflater.push(data.subarray(at, at + SLICE), at + SLICE >= data.byteLength);
  if (!ended) throw new ZipFormatError(`条目 ${entry.name} 无法解压（数据不完整）`);
}

/** An entry's new contents, deflated, with the CRC and size of what was deflated. */
export interface NewContents {
  data: Uint8Array;
  crc: number;
  size: number;
}

/** New contents for an entry, deflated as they are given. */
export class ContentsWriter {
  private readonly chunks: Uint8Array[] = [];
  private readonly deflater = new Deflate({ level: 1 }, (chunk) => this.chunks.push(chunk));
  private crc = 0;
  private size = 0;

  /** Adds `bytes`; the deflater copies them before the call returns. */
  write = (bytes: Uint8Array): void => {
    if (bytes.byteLength === 0) return;
    this.crc = crc32(bytes, this.crc);
    this.size += bytes.byteLength;
    this.deflater.push(bytes);
  };

  finish(): NewContents {
    this.deflater.push(new Uint8Array(0), true);
    const data = new Uint8Array(this.chunks.reduce((sum, chunk) => sum + chunk.byteLength, 0));
    let at = 0;
    for (const chunk of this.chunks) {
      data.set(chunk, at);
      at += chunk.byteLength;
    }
    return { data, crc: this.crc, size: this.size };
  }
}

const LOCAL_SIZE = 30;
const ENTRY_SIZE = 46;
const END_SIZE = 22;
// Flags kept from an entry: the deflate options and the UTF-8 name; a copy records its sizes in its headers.
const KEPT_FLAGS = 0x0806;
// 1980-01-01, the earliest date the format holds.
const DOS_DATE = 0x21;
const U32_LIMIT = 0xffffffff;

function nameBytes(entry: ZipDirectoryEntry): Uint8Array {
  if (entry.flags & 0x0800) return new TextEncoder().encode(entry.name);
  return Uint8Array.from(entry.name, (c) => c.charCodeAt(0));
}

/**
 * A copy of the archive of `entries` (its directory, in order) in which each entry named in
 * `replaced` holds its new contents, deflated. Throws ZipFormatError for an archive past what an
 * archive without zip64 records holds.
 */
export function replaceEntries(bytes: Uint8Array, entries: readonly ZipDirectoryEntry[], replaced: ReadonlyMap<string, NewContents>): Uint8Array {
  if (entries.length >= 0xffff) throw new ZipFormatError("条目过多，无法改写压缩包");
  const parts = entries.map((entry) => {
    const contents = replaced.get(entry.name);
    const name = nameBytes(entry);
    return contents === undefined
      ? { name, flags: entry.flags & KEPT_FLAGS, method: entry.method, crc: entry.crc, size: entry.size, data: entryBytes(bytes, entry) }
      : { name, flags: entry.flags & 0x0800, method: 8, crc: contents.crc, size: contents.size, data: contents.data };
  });
  const localSize = parts.reduce((sum, part) => sum + LOCAL_SIZE + part.name.length + part.data.length, 0);
  const directorySize = parts.reduce((sum, part) => sum + ENTRY_SIZE + part.name.length, 0);
  if (localSize + directorySize > U32_LIMIT || parts.some((part) => part.size > U32_LIMIT)) throw new ZipFormatError("压缩包过大，无法改写");
  const out = new Uint8Array(localSize + directorySize + END_SIZE);
  const view = new DataView(out.buffer);
  // Fields the local header (from offset 4) and the directory record (from offset 6) share.
  const common = (at: number, part: (typeof parts)[number]) => {
    view.setUint16(at, 20, true);
    view.setUint16(at + 2, part.flags, true);
    view.setUint16(at + 4, part.method, true);
    view.setUint16(at + 8, DOS_DATE, true);
    view.setUint32(at + 10, part.crc, true);
    view.setUint32(at + 14, part.data.length, true);
    view.setUint32(at + 18, part.size, true);
    view.setUint16(at + 22, part.name.length, true);
  };
  let at = 0;
  let record = localSize;
  for (const part of parts) {
    view.setUint32(at, 0x04034b50, true);
    common(at + 4, part);
    out.set(part.name, at + LOCAL_SIZE);
    out.set(part.data, at + LOCAL_SIZE + part.name.length);
    view.setUint32(record, 0x02014b50, true);
    view.setUint16(record + 4, 20, true);
    common(record + 6, part);
    view.setUint32(record + 42, at, true);
    out.set(part.name, record + ENTRY_SIZE);
    at += LOCAL_SIZE + part.name.length + part.data.length;
    record += ENTRY_SIZE + part.name.length;
  }
  view.setUint32(record, 0x06054b50, true);
  view.setUint16(record + 8, parts.length, true);
  view.setUint16(record + 10, parts.length, true);
  view.setUint32(record + 12, directorySize, true);
  view.setUint32(record + 16, localSize, true);
  return out;
}
