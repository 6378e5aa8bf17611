// An archive's entries listed from its central directory, without inflating them, then each
// entry checked by inflating it under a running bound on the total: a small archive that would
// inflate to gigabytes is listed all the same, and the check says where it stopped. Only the
// rows in view, and a margin of them either side, are in the page; the list keeps the height
// of all its rows.
import { useEffect, useMemo, useState } from "react";

import type { ViewerProps } from "./types";
import { useScrollView } from "./useScrollView";
import { singleUnit } from "./util";
import { FAILURE_PREFIXES, failureLine } from "./ViewerFailure";
import { CHECK_LIMIT, listEntries, listingText, SIZE_GUARD, type ZipEntry } from "./zip/archiveListing";
import { readZipDirectory } from "./zip/centralDirectory";
import { UnsupportedMethodError } from "./zip/compressionMethod";
import { checkEntries, type InflateCheck } from "./zip/inflateCheck";

const ROW_HEIGHT = 24;
// The list's inner spacing (p-2), in pixels.
const LIST_PADDING = 8;
// Rows kept in the page beyond either edge of the view.
const MARGIN_ROWS = 40;
// The view's height assumed while the area has none (not laid out yet).
const UNMEASURED_VIEW = 1200;

export default function ZipViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [entries, setEntries] = useState<ZipEntry[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [tooLarge, setTooLarge] = useState(false);
  const [check, setCheck] = useState<InflateCheck | null>(null);
  const [areaRef, , view] = useScrollView<HTMLDivElement>("y");
  const [list, setList] = useState<HTMLDivElement | null>(null);
  const emptyCount = useMemo(() => entries?.filter((entry) => entry.empty).length ?? 0, [entries]);

  useEffect(() => {
    let current = true;
    setEntries(null);
    setFailure(null);
    setCheck(null);
    setTooLarge(false);
    if (bytes.byteLength > SIZE_GUARD) {
      setTooLarge(true);
      onUnitsResolved([singleUnit("ZIP（文件过大，未展开）")]);
      return undefined;
    }
    const data = new Uint8Array(bytes);
    const fail = (error: unknown) => {
      // An entry of a method the page cannot inflate is no sign of damage, and its text says so.
      const damage = error instanceof UnsupportedMethodError ? "" : "（压缩包可能已损坏）";
      if (current) setFailure(failureLine(FAILURE_PREFIXES.archive, error) + damage);
    };
    try {
      const directory = readZipDirectory(data);
      const listed = listEntries(directory);
      setEntries(listed);
      onUnitsResolved([singleUnit(`ZIP（${listed.length} 项）`, undefined, listingText(listed))]);
      checkEntries(data, directory, { limit: CHECK_LIMIT, isCurrent: () => current }).then((done) => {
        if (current) setCheck(done);
      }, fail);
    } catch (error) {
      fail(error);
    }
    return () => {
      current = false;
    };
  }, [bytes, onUnitsResolved]);

  if (tooLarge) return <div className="p-4 text-xs text-gray-400">文件过大（&gt;50MB），未展开列表预览。</div>;
  if (failure !== null) return <div className="p-4 text-xs text-red-400" data-viewer-failure="">{failure}</div>;
  // The banners above the list push it down by their height.
  const listTop = (list?.offsetTop ?? 0) + LIST_PADDING;
  const count = entries?.length ?? 0;
  const from = Math.max(0, Math.floor((view.offset - listTop) / ROW_HEIGHT) - MARGIN_ROWS);
  const to = Math.min(count, Math.ceil((view.offset - listTop + (view.size || UNMEASURED_VIEW)) / ROW_HEIGHT) + MARGIN_ROWS);
  return (
    <div ref={areaRef} className="relative min-h-0 flex-1 overflow-auto font-mono text-xs" data-zip-listing="">
      {emptyCount > 0 && (
        <div className="border-b border-black/10 bg-red-400/10 px-3 py-1.5 text-red-400">
          发现 {emptyCount} 个空文件（0 字节），可能是打包时缺失
        </div>
      )}
      {check?.state === "stopped" && (
        <div className="border-b border-black/10 bg-amber-400/10 px-3 py-1.5 text-amber-300" data-zip-check="stopped">
          解压检查已停止：解压总量超过 {CHECK_LIMIT / (1024 * 1024)} MiB（在条目 {check.entry} 处），其后的条目未检查
        </div>
      )}
      {entries?.length === 0 && (
        <div className="px-3 py-1.5 text-gray-400" data-zip-empty="">
          压缩包里没有任何条目
        </div>
      )}
      {entries && (
        <div ref={setList} className="relative" style={{ height: ROW_HEIGHT * count + 2 * LIST_PADDING }}>
          <div className="absolute inset-x-2" style={{ top: LIST_PADDING + ROW_HEIGHT * from }}>
            {entries.slice(from, to).map((entry, k) => (
              <div key={from + k} className={`flex h-6 items-center gap-2 px-2 ${entry.empty ? "text-red-400" : ""}`} data-zip-entry={entry.name}>
                <span className="min-w-0 flex-1 truncate">{entry.name}</span>
                {!entry.isDir && <span className="shrink-0 opacity-60">{entry.size} B</span>}
              </div>
            ))}
          </div>
        </div>
      )}
      {entries && activeUnitId !== "" && (
        <div className="pointer-events-none absolute inset-0">
          {renderOverlay(activeUnitId, { width: 640, height: ROW_HEIGHT * entries.length })}
        </div>
      )}
    </div>
  );
}
