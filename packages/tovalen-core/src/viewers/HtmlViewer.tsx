// A web page in a frame with the empty sandbox: its scripts do not run, its forms do not
// submit, and its content has an opaque origin. The frame's address is the host's URL of the
// file, never the page's own origin, so a shown page cannot reach the window's calls. A page
// too large to lay out within the window's memory is shown as text instead; a page's pictures
// embedded as data: URLs are pictures, not text to lay out; a page of more elements or picture
// elements than the frame lays out in a second or two is shown as text too. Pictures and fonts the window
// refused to show the page (past the bounds it holds a preview to) are told above the frame.
import { useEffect, useMemo, useState } from "react";

import type { PreviewLeftOut } from "../host-adapter";
import { embeddedPictureBytes } from "./embeddedPictures";
import { HTML_PREVIEW_MAX_BYTES, HTML_PREVIEW_SCAN_BYTES } from "./pageBounds";
import { PAGE_MOST_ELEMENTS, PAGE_MOST_PICTURES, pageTags } from "./pageTags";
import TextViewer from "./TextViewer";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit, useObjectUrl } from "./util";

/**
 * The bytes of the page the frame lays out as text: all but its embedded pictures. `size` is the
 * whole page's; `bytes` may be only its start when that is past HTML_PREVIEW_SCAN_BYTES.
 */
export function laidOutBytes(bytes: ArrayBuffer, size = bytes.byteLength): number {
  if (size <= HTML_PREVIEW_MAX_BYTES || size > HTML_PREVIEW_SCAN_BYTES) return size;
  return size - embeddedPictureBytes(new Uint8Array(bytes));
}

export function picturesRefusedNotice(count: number): string {
  return `网页中有 ${count} 张图片超过预览上限，未显示`;
}

/** A font the web view would take seconds to parse is not served: the page is drawn in the window's own fonts. */
export function fontsRefusedNotice(count: number): string {
  return `网页中有 ${count} 个字体文件超过预览上限，以窗口字体显示`;
}

/** When the panel asks the host again what was refused, after the page loaded. */
const ASK_AGAIN_MS = [0, 1500, 5000];

export function pageAsTextNotice(bytes: number): string {
  const mib = (n: number) => Math.ceil(n / (1024 * 1024));
  return `网页过大（${mib(bytes)} MB），超过网页预览上限 ${mib(HTML_PREVIEW_MAX_BYTES)} MB，以下按文本显示。`;
}

/** Why a page is shown as text rather than framed, or null when the frame lays it out. */
export function pageAsTextReason(bytes: ArrayBuffer, size = bytes.byteLength): string | null {
  if (laidOutBytes(bytes, size) > HTML_PREVIEW_MAX_BYTES) return pageAsTextNotice(size);
  const tags = pageTags(new Uint8Array(bytes));
  if (tags.pictures > PAGE_MOST_PICTURES) {
    return `网页图片过多（${tags.pictures} 张），超过网页预览上限 ${PAGE_MOST_PICTURES} 张，以下按文本显示。`;
  }
  if (tags.elements > PAGE_MOST_ELEMENTS) {
    return `网页元素过多（${tags.elements} 个），超过网页预览上限 ${PAGE_MOST_ELEMENTS} 个，以下按文本显示。`;
  }
  return null;
}

export default function HtmlViewer(props: ViewerProps) {
  const reason = useMemo(() => pageAsTextReason(props.bytes, props.fileSize), [props.bytes, props.fileSize]);
  return reason !== null ? <PageAsText {...props} reason={reason} /> : <PageFrame {...props} />;
}

function PageAsText({ reason, ...props }: ViewerProps & { reason: string }) {
  return (
    <div className="flex min-h-0 w-full flex-1 flex-col">
      <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-page-as-text="">
        {reason}
      </div>
      <TextViewer {...props} />
    </div>
  );
}

const NOTHING_LEFT_OUT: PreviewLeftOut = { pictures: 0, fonts: 0 };

/** The pictures and fonts refused to the page, asked each time a document loads in the frame and a while after. */
function useLeftOut(leftOut: ViewerProps["leftOut"]) {
  const [refused, setRefused] = useState(NOTHING_LEFT_OUT);
  const [loads, setLoads] = useState(0);
  useEffect(() => {
    if (!leftOut || loads === 0) return undefined;
    let live = true;
    const ask = () =>
      void leftOut().then(
        (count) =>
          live &&
          setRefused((held) =>
            count.pictures > held.pictures || count.fonts > held.fonts
              ? { pictures: Math.max(held.pictures, count.pictures), fonts: Math.max(held.fonts, count.fonts) }
              : held,
          ),
        () => undefined,
      );
    const timers = ASK_AGAIN_MS.map((ms) => setTimeout(ask, ms));
    return () => {
      live = false;
      timers.forEach(clearTimeout);
    };
  }, [leftOut, loads]);
  return { refused, onLoad: () => setLoads((n) => n + 1) };
}

function PageFrame({ bytes, srcUrl, activeUnitId, onUnitsResolved, renderOverlay, leftOut }: ViewerProps) {
  const url = useObjectUrl(bytes, srcUrl, "text/html");
  const [wrapperRef, size] = useElementSize<HTMLDivElement>();
  const { refused, onLoad } = useLeftOut(leftOut);

  useEffect(() => {
    if (size) onUnitsResolved([singleUnit("网页", size)]);
  }, [size, onUnitsResolved]);

  return (
    <div className="flex min-h-0 w-full flex-1 flex-col">
      {refused.pictures > 0 && (
        <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-pictures-refused="">
          {picturesRefusedNotice(refused.pictures)}
        </div>
      )}
      {refused.fonts > 0 && (
        <div className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300" data-fonts-refused="">
          {fontsRefusedNotice(refused.fonts)}
        </div>
      )}
      <div ref={wrapperRef} className="relative min-h-0 w-full flex-1">
        {url && <iframe src={url} title="html-preview" sandbox="" onLoad={onLoad} className="h-full w-full border-0 bg-white" />}
        {size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
      </div>
    </div>
  );
}
