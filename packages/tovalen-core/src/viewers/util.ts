// Unit ids and file URLs, made one way for every viewer.
import { useEffect, useState } from "react";

import type { RenderSize, TovalenUnit } from "../document-model";

/** The one unit of a format that shows the file as a whole. */
export function singleUnit(label: string, renderSize?: RenderSize, text?: string): TovalenUnit {
  const unit: TovalenUnit = { id: "document:1", kind: "document", index: 0, label };
  if (renderSize !== undefined) unit.renderSize = renderSize;
  if (text !== undefined) unit.text = text;
  return unit;
}

/** kind:N with N counted from 1, the form of the core's unit ids (page, 0 → page:1). */
export function numberedUnitId(kind: string, zeroBasedIndex: number): string {
  return `${kind}:${zeroBasedIndex + 1}`;
}

/** The zero-based index back from kind:N, or -1 when the id is not of that form. */
export function numberedUnitIndex(id: string, kind: string): number {
  const prefix = `${kind}:`;
  if (!id.startsWith(prefix)) return -1;
  const n = Number(id.slice(prefix.length));
  return Number.isInteger(n) && n > 0 ? n - 1 : -1;
}

/** `srcUrl` when given; otherwise an object URL of the bytes, released when the inputs change or the viewer goes. */
export function useObjectUrl(bytes: ArrayBuffer, srcUrl: string | undefined, mime: string): string {
  const [url, setUrl] = useState(srcUrl ?? "");
  useEffect(() => {
    if (srcUrl !== undefined) {
      setUrl(srcUrl);
      return undefined;
    }
    const made = URL.createObjectURL(new Blob([bytes], { type: mime }));
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [bytes, srcUrl, mime]);
  return url;
}
