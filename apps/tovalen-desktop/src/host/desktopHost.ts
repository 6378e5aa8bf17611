// The desktop's TovalenHost: each operation is one desktop command, the action client, or a
// service of the window layer. Besides the bridge, the only page module that names desktop
// commands. It holds no state of its own.
import type { FileHead, PreviewLeftOut, TovalenHost } from "tovalen-core";

import { invoke as bridgeInvoke, newPreviewFileSrc, openPath, type Invoke } from "../bridge";
import { ACTION, call as coreCall, errorText, type Call, type Snapshot } from "../core";
import { snapshotDocument } from "./snapshotDocument";

export interface DesktopServices {
  invoke: Invoke;
  call: Call;
  openPath: (path: string) => Promise<void>;
  fileUrl: (path: string) => string;
}

/** The preview's id in the address of a file shown as a preview of its own. */
const PREVIEW_ADDRESS = /^asset:\/\/localhost\/([pw][0-9a-f]{16})\//;

/** The IPC hands bytes over as a buffer, or as a view whose bytes alone are wanted. */
function ownBuffer(answer: ArrayBuffer | ArrayBufferView): ArrayBuffer {
  if (answer instanceof ArrayBuffer) return answer;
  return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength).slice().buffer;
}

/** How many bytes after the file's start in a head answer tell the file's size, least significant first. */
const SIZE_TRAILER = 8;

/** A head answer of read_file_bytes: the file's first bytes, then its size. */
function fileHead(answer: ArrayBuffer | ArrayBufferView): FileHead {
  const whole = answer instanceof ArrayBuffer ? new Uint8Array(answer) : new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (whole.byteLength < SIZE_TRAILER) throw new Error("文件开头的应答不完整");
  const length = whole.byteLength - SIZE_TRAILER;
  const size = new DataView(whole.buffer, whole.byteOffset + length, SIZE_TRAILER).getBigUint64(0, true);
  return { bytes: whole.slice(0, length).buffer, size: Number(size) };
}

export function createDesktopHost(services: DesktopServices): TovalenHost {
  return {
    readFileBytes: async (path) => ownBuffer(await services.invoke<ArrayBuffer | ArrayBufferView>("read_file_bytes", { path })),
    readFileHead: async (path, length) =>
      fileHead(await services.invoke<ArrayBuffer | ArrayBufferView>("read_file_bytes", { path, head: length })),
    inspectDocument: async (path) => {
      const answer = await services.call<Snapshot>(ACTION.inspect, { path });
      if (!answer.ok) throw new Error(errorText(answer));
      return snapshotDocument(answer);
    },
    annotationStore: {
      get: (key) => services.invoke<string | null>("kv_get", { key }),
      // null, or once the text that tells the user a damaged store file was kept aside.
      set: (key, value) => services.invoke<string | null>("kv_set", { key, value }),
    },
    openExternal: (path) => services.openPath(path),
    getSrcUrl: (path) => services.fileUrl(path),
    leftOut: async (srcUrl) => {
      const preview = PREVIEW_ADDRESS.exec(srcUrl)?.[1];
      return preview ? services.invoke<PreviewLeftOut>("preview_left_out", { preview }) : { pictures: 0, fonts: 0 };
    },
  };
}

export const desktopHost: TovalenHost = createDesktopHost({
  invoke: bridgeInvoke,
  call: coreCall,
  openPath,
  fileUrl: newPreviewFileSrc,
});
