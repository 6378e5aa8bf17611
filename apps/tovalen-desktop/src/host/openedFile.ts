// The open file's bytes (or its start) and snapshot, asked for once per opening and shared by every panel that
// shows that file: the source panels of both workspaces. Switching workspaces mounts another
// panel on the same file; without this each switch read the whole file again and asked for
// another snapshot while the earlier ones were still on their way, so that a large file was held
// as many times as the switch had been clicked. Every other path (the files an agent or a review
// wrote) goes to the host unchanged, and so does everything else of the host.
import type { FileHead, TovalenDocument, TovalenHost } from "tovalen-core";

export interface OpenedFile {
  /** The host to hand to the panels. */
  readonly host: TovalenHost;
  /** A new opening of `path`: what was kept of the previous opening is let go. */
  open(path: string): void;
}

interface Kept {
  path: string;
  bytes?: Promise<ArrayBuffer>;
  /** The buffer once read, and its length then. */
  read?: { buffer: ArrayBuffer; length: number };
  /** The file's start, by the length asked for. */
  heads?: Map<number, Promise<FileHead>>;
  doc?: Promise<TovalenDocument>;
}

export function createOpenedFile(base: TovalenHost): OpenedFile {
  let kept: Kept | null = null;

  const readFileBytes = (path: string): Promise<ArrayBuffer> => {
    const file = kept;
    if (file === null || file.path !== path) return base.readFileBytes(path);
    // A viewer may hand its buffer on to a worker, which leaves it empty here: read it again.
    const handedAway = file.read !== undefined && file.read.buffer.byteLength !== file.read.length;
    if (file.bytes === undefined || handedAway) {
      file.read = undefined;
      const bytes = base.readFileBytes(path);
      file.bytes = bytes;
      bytes.then(
        (buffer) => {
          if (file.bytes === bytes) file.read = { buffer, length: buffer.byteLength };
        },
        () => undefined,
      );
    }
    return file.bytes;
  };

  const head = base.readFileHead;
  const readFileHead =
    head &&
    ((path: string, length: number): Promise<FileHead> => {
      const file = kept;
      if (file === null || file.path !== path) return head(path, length);
      file.heads ??= new Map();
      const read = file.heads.get(length) ?? head(path, length);
      file.heads.set(length, read);
      return read;
    });

  const inspect = base.inspectDocument;
  const inspectDocument =
    inspect &&
    ((path: string): Promise<TovalenDocument> => {
      const file = kept;
      if (file === null || file.path !== path) return inspect(path);
      file.doc ??= inspect(path);
      return file.doc;
    });

  const host: TovalenHost = {
    ...base,
    readFileBytes,
    ...(readFileHead ? { readFileHead } : {}),
    ...(inspectDocument ? { inspectDocument } : {}),
  };
  return {
    host,
    open: (path) => {
      kept = { path };
    },
  };
}
