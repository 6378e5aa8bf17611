// Checks that the entries of an archive can be read, by inflating them one after the other and
// throwing the output away, under a bound on the total inflated: a small archive that would
// inflate to gigabytes costs at most the bound in time and only a slice of output in memory.
// Each entry must inflate to exactly the size its directory record gives.
import { Inflate } from "fflate";

import { ZipFormatError, type ZipDirectoryEntry } from "./centralDirectory";

export type InflateCheck =
  | { state: "complete"; inflated: number }
  /** The total passed `limit` while inflating `entry`; the entries after it were not checked. */
  | { state: "stopped"; entry: string; inflated: number }
  /** `isCurrent` answered false: nobody waits for the answer any more. */
  | { state: "superseded" };

export interface InflateCheckOptions {
  /** Bytes of inflated output over all entries past which the check stops. */
  limit: number;
  /** Asked after every pause; the check ends quietly once it answers false. */
  isCurrent?: () => boolean;
  /** Inflated bytes between two pauses that give the page's thread back to it. */
  pauseEvery?: number;
}

const LOCAL_SIGNATURE = 0x04034b50;
// Input handed to the inflater at a time: deflate expands at most about 1,032 to 1, so one
// slice never makes more than about 16 MiB of output at once.
const SLICE = 16 * 1024;
const DEFAULT_PAUSE = 32 * 1024 * 1024;

class LimitReached extends Error {}
class Superseded extends Error {}

const pause = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function entryData(bytes: Uint8Array, entry: ZipDirectoryEntry): Uint8Array {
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

/** Inflates every entry in order under the bound. Throws ZipFormatError for a damaged entry. */
export async function checkEntries(
  bytes: Uint8Array,
  entries: readonly ZipDirectoryEntry[],
  { limit, isCurrent = () => true, pauseEvery = DEFAULT_PAUSE }: InflateCheckOptions,
): Promise<InflateCheck> {
  let inflated = 0;
  let sincePause = 0;
  const keepPace = async () => {
    if (sincePause < pauseEvery) return;
    sincePause = 0;
    await pause();
    if (!isCurrent()) throw new Superseded();
  };
  for (const entry of entries) {
    if (entry.name.endsWith("/") && entry.size === 0 && entry.compressedSize === 0) continue;
    if (entry.flags & 1) throw new ZipFormatError(`条目 ${entry.name} 已加密`);
    const data = entryData(bytes, entry);
    let entryInflated = 0;
    const count = (length: number) => {
      entryInflated += length;
      inflated += length;
      sincePause += length;
      if (entryInflated > entry.size) throw new ZipFormatError(`条目 ${entry.name} 解压后比目录记录的 ${entry.size} 字节大`);
      if (inflated > limit) throw new LimitReached();
    };
    try {
      if (entry.method === 0) {
        count(data.byteLength);
      } else if (entry.method === 8) {
        const inflater = new Inflate((chunk) => count(chunk.byteLength));
        for (let at = 0; at < data.byteLength || at === 0; at += SLICE) {
          const last = at + SLICE >= data.byteLength;
          inflater.push(data.subarray(at, at + SLICE), last);
          await keepPace();
          if (last) break;
        }
      } else {
        throw new ZipFormatError(`条目 ${entry.name} 使用了无法读取的压缩方法 ${entry.method}`);
      }
    } catch (failure) {
      if (failure instanceof LimitReached) return { state: "stopped", entry: entry.name, inflated };
      if (failure instanceof Superseded) return { state: "superseded" };
      if (failure instanceof ZipFormatError) throw failure;
      throw new ZipFormatError(`条目 ${entry.name} 无法解压（${failure instanceof Error ? failure.message : String(failure)}）`);
    }
    if (entryInflated !== entry.size) {
      throw new ZipFormatError(`条目 ${entry.name} 解压后为 ${entryInflated} 字节，目录记录为 ${entry.size} 字节`);
    }
    if (!isCurrent()) return { state: "superseded" };
  }
  return { state: "complete", inflated };
}
