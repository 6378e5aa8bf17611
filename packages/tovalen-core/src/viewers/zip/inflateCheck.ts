// Checks that the entries of an archive can be read, by inflating them one after the other under
// a bound on the total inflated: a small archive that would inflate to gigabytes costs at most
// the bound in time and, unless a caller keeps the entries, only a slice of output in memory.
// Each entry must inflate to exactly the size its directory record gives.
import { Inflate } from "fflate";

import { nextTask } from "../nextTask";
import { entryBytes, ZipFormatError, type ZipDirectoryEntry } from "./centralDirectory";
import { UnsupportedMethodError } from "./compressionMethod";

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
  /**
   * Given each entry's whole output once it has inflated to its recorded size; without it the
   * output is thrown away slice by slice. The buffer is the receiver's.
   */
  onEntry?: (entry: ZipDirectoryEntry, data: Uint8Array) => void;
}

// Input handed to the inflater at a time: deflate expands at most about 1,032 to 1, so one
// slice never makes more than about 1 MiB of output at once. The inflater's step cannot be cut
// short, so this bounds how long the thread is held between two looks at the clock: a 16 KiB
// slice of a part of long runs (a cell of a million letters) made 16 MiB in one step and held
// the page for over a second.
const SLICE = 1024;
const DEFAULT_PAUSE = 32 * 1024 * 1024;
// Archives of many small entries give the thread back by time as well.
const PAUSE_AFTER_MS = 50;

class LimitReached extends Error {}
class Superseded extends Error {}

/**
 * Inflates every entry in order under the bound. Throws ZipFormatError for a damaged entry and
 * UnsupportedMethodError for one compressed by a method other than stored and deflate.
 */
export async function checkEntries(
  bytes: Uint8Array,
  entries: readonly ZipDirectoryEntry[],
  { limit, isCurrent = () => true, pauseEvery = DEFAULT_PAUSE, onEntry }: InflateCheckOptions,
): Promise<InflateCheck> {
  let inflated = 0;
  let sincePause = 0;
  let pausedAt = performance.now();
  // Gives the thread back when due; false once nobody waits for the answer any more.
  const keepPace = async () => {
    if (sincePause < pauseEvery && performance.now() - pausedAt < PAUSE_AFTER_MS) return true;
    sincePause = 0;
    await nextTask();
    pausedAt = performance.now();
    return isCurrent();
  };
  for (const entry of entries) {
    if (entry.name.endsWith("/") && entry.size === 0 && entry.compressedSize === 0) continue;
    if (entry.flags & 1) throw new ZipFormatError(`条目 ${entry.name} 已加密`);
    const data = entryBytes(bytes, entry);
    let entryInflated = 0;
    let output: Uint8Array | null = null;
    const take = (chunk: Uint8Array) => {
      const at = entryInflated;
      entryInflated += chunk.byteLength;
      inflated += chunk.byteLength;
      sincePause += chunk.byteLength;
      if (entryInflated > entry.size) throw new ZipFormatError(`条目 ${entry.name} 解压后比目录记录的 ${entry.size} 字节大`);
      if (inflated > limit) throw new LimitReached();
      if (onEntry) {
        if (output === null) {
          // The entry's recorded size is taken at once: one recorded past the bound is not.
          if (inflated - entryInflated + entry.size > limit) throw new LimitReached();
          output = new Uint8Array(entry.size);
        }
        output.set(chunk, at);
      }
    };
    try {
      if (entry.method === 0) {
        take(data);
      } else if (entry.method === 8) {
        const inflater = new Inflate((chunk) => take(chunk));
        for (let at = 0; at < data.byteLength || at === 0; at += SLICE) {
          const last = at + SLICE >= data.byteLength;
          inflater.push(data.subarray(at, at + SLICE), last);
          if (!(await keepPace())) throw new Superseded();
          if (last) break;
        }
      } else {
        throw new UnsupportedMethodError(entry.name, entry.method);
      }
    } catch (failure) {
      if (failure instanceof LimitReached) return { state: "stopped", entry: entry.name, inflated };
      if (failure instanceof Superseded) return { state: "superseded" };
      if (failure instanceof ZipFormatError || failure instanceof UnsupportedMethodError) throw failure;
      throw new ZipFormatError(`条目 ${entry.name} 无法解压（${failure instanceof Error ? failure.message : String(failure)}）`);
    }
    if (entryInflated !== entry.size) {
      throw new ZipFormatError(`条目 ${entry.name} 解压后为 ${entryInflated} 字节，目录记录为 ${entry.size} 字节`);
    }
    onEntry?.(entry, output ?? new Uint8Array(0));
    if (!(await keepPace()) || !isCurrent()) return { state: "superseded" };
  }
  return { state: "complete", inflated };
}
