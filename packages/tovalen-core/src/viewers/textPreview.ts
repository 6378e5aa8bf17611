// What the text viewer shows of a file by itself: at most the first 256 KiB, decoded as UTF-8
// without failing, or nothing for a file that is not text.
import type { TovalenDocument } from "../document-model";

export const MAX_BYTES = 256 * 1024;
export const TOO_LARGE_NOTE = "…（文件过大，仅显示前 256KB）";
export const BINARY_PLACEHOLDER = "[无法预览: 二进制文件]";

/**
 * The preview text, or undefined when a 0 byte lies in the first MAX_BYTES bytes. Invalid
 * sequences and a character cut by the limit become U+FFFD; a leading byte-order mark is dropped.
 * `bytes` is the file or its start; `size` is the whole file's.
 */
export function previewText(bytes: ArrayBuffer, size = bytes.byteLength): string | undefined {
  const head = new Uint8Array(bytes, 0, Math.min(bytes.byteLength, MAX_BYTES));
  if (head.indexOf(0) !== -1) return undefined;
  const text = new TextDecoder("utf-8").decode(head);
  return size > MAX_BYTES ? `${text}\n\n${TOO_LARGE_NOTE}` : text;
}

/**
 * With a snapshot, the text of the active block (the first block when no block has that id);
 * otherwise, or when that block has no text, the preview; the placeholder when there is none.
 */
export function visibleText(doc: TovalenDocument, activeUnitId: string, preview: string | undefined): string {
  if (doc.shadow) {
    const unit = doc.units.find((u) => u.id === activeUnitId) ?? doc.units[0];
    if (unit?.text !== undefined) return unit.text;
  }
  return preview ?? BINARY_PLACEHOLDER;
}
