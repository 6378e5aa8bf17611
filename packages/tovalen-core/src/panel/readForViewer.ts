// How much of a file the panel reads for its viewer. The text viewer shows no more than a file's
// first MAX_BYTES, and a web page past what the web page viewer looks through is shown as that
// same text: of such a file only the start is read, when the host can read a part, so that a
// text of hundreds of MB is not held whole in the page (and in the host on its way there) for
// the 256 KiB shown. The core's snapshot is the window's own reading of the file, not this one.
import type { TovalenFormat } from "../document-model";
import type { TovalenHost } from "../host-adapter";
import { HTML_PREVIEW_SCAN_BYTES } from "../viewers/pageBounds";
import { MAX_BYTES } from "../viewers/textPreview";

/** What the viewer is given: the file, or its start, and the whole file's size. */
export interface ViewerRead {
  bytes: ArrayBuffer;
  size: number;
}

/** The formats shown from their start alone past a size, and the size up to which they are read whole. */
const WHOLE_UP_TO: Partial<Record<TovalenFormat, number>> = { text: MAX_BYTES, html: HTML_PREVIEW_SCAN_BYTES };

export async function readForViewer(host: TovalenHost, path: string, format: TovalenFormat): Promise<ViewerRead> {
  const wholeUpTo = WHOLE_UP_TO[format];
  if (wholeUpTo !== undefined && host.readFileHead) {
    const head = await host.readFileHead(path, MAX_BYTES);
    if (head.size <= head.bytes.byteLength || head.size > wholeUpTo) return head;
  }
  const bytes = await host.readFileBytes(path);
  return { bytes, size: bytes.byteLength };
}
