// A web page in a frame with the empty sandbox: its scripts do not run, its forms do not
// submit, and its content has an opaque origin. The frame's address is the host's URL of the
// file, never the page's own origin, so a shown page cannot reach the window's calls. A page
// too large to lay out within the window's memory is shown as text instead.
import { useEffect } from "react";

import TextViewer from "./TextViewer";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit, useObjectUrl } from "./util";

/**
 * The largest page the frame shows: laid out, a page of paragraphs costs the web view some 75
 * times its bytes, so 8 MiB of them about 0.6 GB. The window's local-file origin holds a
 * previewed page's text answers (pages a link leads to, style sheets) to the same figure.
 */
export const HTML_PREVIEW_MAX_BYTES = 8 * 1024 * 1024;

export function pageAsTextNotice(bytes: number): string {
  const mib = (n: number) => Math.ceil(n / (1024 * 1024));
  return `网页过大（${mib(bytes)} MB），超过网页预览上限 ${mib(HTML_PREVIEW_MAX_BYTES)} MB，以下按文本显示。`;
}

export default function HtmlViewer(props: ViewerProps) {
  return props.bytes.byteLength > HTML_PREVIEW_MAX_BYTES ? <PageAsText {...props} /> : <PageFrame {...props} />;
}

function PageAsText(props: ViewerProps) {
  return (
    <div className="flex min-h-0 w-full flex-1 flex-col">
      <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-page-as-text="">
        {pageAsTextNotice(props.bytes.byteLength)}
      </div>
      <TextViewer {...props} />
    </div>
  );
}

function PageFrame({ bytes, srcUrl, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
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
