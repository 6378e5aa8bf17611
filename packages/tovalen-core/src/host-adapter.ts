// The one interface through which the document panel reaches whatever program hosts it: file
// bytes, the core's snapshot, where annotations persist, and a few optional services.
import type { TovalenDocument } from "./document-model";

/** Text values under text keys; where they live is the host's affair. */
export interface TovalenAnnotationStore {
  /** The value under the key, or null when there is none. */
  get(key: string): Promise<string | null>;
  /**
   * Replaces the value under the key; null deletes the key. A text answered is a message for the
   * user about the store itself (for example that a damaged store file was kept aside), answered
   * once.
   */
  set(key: string, value: string | null): Promise<string | null | void>;
}

export interface TovalenHost {
  /** The file's raw bytes. */
  readFileBytes(path: string): Promise<ArrayBuffer>;
  /**
   * The file's first `length` bytes (all of a shorter file) and its size in bytes, refused as
   * readFileBytes refuses the file. Without it the panel reads every file whole.
   */
  readFileHead?(path: string, length: number): Promise<FileHead>;
  /** The core's snapshot as a document record bound to the file's SHA-256. */
  inspectDocument?(path: string): Promise<TovalenDocument>;
  annotationStore: TovalenAnnotationStore;
  /** Hands a text to an agent program. */
  sendToAgent?(text: string): Promise<void>;
  /** Opens the file with the system's default program. */
  openExternal?(path: string): Promise<void>;
  /**
   * A URL under which the host serves the file itself, usable as an image's or a frame's source.
   * Each call may give another URL (a host may hold each to bounds of its own): the panel asks
   * once each time it shows a file.
   */
  getSrcUrl?(path: string): string;
  /**
   * How many pictures and fonts the host refused to show under `srcUrl` (a URL `getSrcUrl` gave)
   * and what its page loaded, past the bounds it holds them to; 0 of each when it refused none or
   * knows no such URL.
   */
  leftOut?(srcUrl: string): Promise<PreviewLeftOut>;
}

/** The start of a file, and how long the whole file is. */
export interface FileHead {
  bytes: ArrayBuffer;
  size: number;
}

/** What the host left out of a previewed page: pictures and fonts, each counted by address. */
export interface PreviewLeftOut {
  pictures: number;
  fonts: number;
}

const KEY_PREFIX = "tovalen:annot:";

/**
 * The store key of a document's annotations: a 32-bit hash (h = 31h + c over the UTF-16 code
 * units) of the path, or of the path, NUL and the content hash when that is known, in base 36.
 * Short and free of path characters; two identities whose hashes collide share one key.
 */
export function annotationStoreKey(sourcePath: string, sourceSha256?: string): string {
  const identity = sourceSha256 ? `${sourcePath}\u0000${sourceSha256}` : sourcePath;
  let h = 0;
  for (let i = 0; i < identity.length; i++) h = (Math.imul(31, h) + identity.charCodeAt(i)) >>> 0;
  return KEY_PREFIX + h.toString(36);
}
