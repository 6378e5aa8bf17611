// A web page in a frame with the empty sandbox: its scripts do not run, its forms do not
// submit, and its content has an opaque origin. The frame's address is the host's URL of the
// file, never the page's own origin, so a shown page cannot reach the window's calls.
import { useEffect } from "react";

import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit, useObjectUrl } from "./util";

export default function HtmlViewer({ bytes, srcUrl, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const url = useObjectUrl(bytes, srcUrl, "text/html");
  const [wrapperRef, size] = useElementSize<HTMLDivElement>();

  useEffect(() => {
    if (size) onUnitsResolved([singleUnit("网页", size)]);
  }, [size, onUnitsResolved]);

  return (
    <div ref={wrapperRef} className="relative min-h-0 w-full flex-1">
      {url && <iframe src={url} title="html-preview" sandbox="" className="h-full w-full border-0 bg-white" />}
      {size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
    </div>
  );
}
