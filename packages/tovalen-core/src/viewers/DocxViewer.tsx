// A Word document converted to HTML and shown in a white column; the overlay fills the
// scrolling area. The conversion runs in a worker (word/wordConverter) under a busy line that
// counts the seconds; word/wordConversion lists its stages in order, from the package to the
// pieces: the package's inflated size is checked before the converter sees it, and the
// converter reads the package under bounds of its own and never a style map from the file. Its
// HTML is then sanitised and inserted a few blocks at a time (word/wordPieces) into a column that
// holds everything of it. A document past the bounds shows its start, and pictures past theirs
// as placeholders, under a notice that says what was left out.
import { useCallback, useEffect, useState } from "react";

import type { ConvertedDocx } from "./word/wordConversion";
import { keptConversion, startDocxConversion } from "./word/wordConverter";
import { useEndReachesEnd } from "./word/wordEndKey";
import { useDocxPieces } from "./word/wordPieces";
import { OpenExternalButton } from "./OpenExternalButton";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";
import type { WordConversion } from "./word/wordPackage";

// Layout and paint containment make the column the box of everything inside it, fixed
// positions included, and clip it there; a wide table or picture scrolls within the column.
// Numbered paragraphs carry their labels as text; the page's base styles take list markers
// away, and the column gives the converter's remaining lists (footnotes, a document without
// numbering definitions) their numbers and bullets back. It draws a picture left out (no
// address), and a chart, diagram or embedded object left out, as a box around the text that
// says why. That box keeps the text's width: the web view draws a picture's alternative text
// on one line and not at all when its box is narrower, so in a narrow column the box runs past
// the column's edge and scrolls with it rather than showing nothing. Runs of spaces and tabs
// stay as the document has them (code, aligned columns), lines still wrapping where they are
// too long; tab stops are every two characters, Word's default for Chinese text.
// The column is filled in pieces (word/wordPieces); the web view skips the layout and paint of a piece
// off screen, counting it at an estimated height (32 blocks of about 38 px) until it has been laid
// out once and at its last real height after that. A piece contains what it paints, so a wide
// table or picture scrolls within its piece. A long table comes in slices of its rows, each a
// table of its own (data-docx-rows): each is laid out at the column's width with equal columns
// (fixed layout, so that laying it out never waits on the rest of the table), and a slice after
// the first draws no top border of its own, so that the slices read as one table.
const COLUMN =
  "mx-auto max-w-[820px] overflow-x-auto p-8 [contain:layout_paint] whitespace-pre-wrap [tab-size:2em] " +
  "text-[13px] leading-relaxed " +
  "[&>[data-docx-piece]]:[content-visibility:auto] [&>[data-docx-piece]]:[contain-intrinsic-size:auto_1200px] [&>[data-docx-piece]]:overflow-x-auto " +
  "[&>[data-docx-rows]>table]:w-full [&>[data-docx-rows]>table]:table-fixed " +
  "[&>[data-docx-rows-continued]>table>*:first-child>tr:first-child>*]:border-t-0 " +
  "[&_h1]:text-[20px] [&_h1]:font-bold [&_h2]:text-[18px] " +
  "[&_h2]:font-bold [&_table]:border-collapse [&_td]:border [&_td]:border-gray-300 [&_td]:px-2 [&_td]:py-1 " +
  "[&_th]:border [&_th]:border-gray-300 [&_th]:px-2 [&_th]:py-1 " +
  "[&_ol]:list-decimal [&_ul]:list-disc [&_ul_ul]:list-[circle] [&_ul_ul_ul]:list-[square] [&_ol]:pl-8 [&_ul]:pl-8 " +
  "[&_img:not([src])]:inline-block [&_img:not([src])]:border [&_img:not([src])]:border-dashed [&_img:not([src])]:border-gray-400 " +
  "[&_img:not([src])]:max-w-none [&_img:not([src])]:px-2 [&_img:not([src])]:py-1 [&_img:not([src])]:text-gray-500";

/** What the notice over a document the preview did not show whole says, or null for a whole one. */
export function leftOutNotice({ cut, picturesLeftOut }: Omit<WordConversion, "html">): string | null {
  const parts: string[] = [];
  if (cut) {
    const percent = Math.max(1, Math.floor(cut.shownFraction * 100));
    parts.push(`文档较大，预览只显示开头的 ${cut.blocks} 个段落或表格（约占正文的 ${percent}%）`);
  }
  if (picturesLeftOut > 0) parts.push(`${picturesLeftOut} 张图片过大或超出预览总量，以占位框代替`);
  return parts.length === 0 ? null : `${parts.join("；")}。完整内容请用默认程序打开。`;
}

/** How long the conversion has been running, in whole seconds, while `running`. */
function useElapsedSeconds(running: boolean): number {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    setSeconds(0);
    if (!running) return undefined;
    const started = Date.now();
    const timer = setInterval(() => setSeconds(Math.floor((Date.now() - started) / 1000)), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return seconds;
}

/**
 * The Word viewer: the busy line while the converter runs, the document's blocks shown as each
 * segment of it is converted, and the notice once it is done.
 */
export default function DocxViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay, openExternal }: ViewerProps) {
  // A document shown before in this opening is there from the first frame, with no busy line.
  const [converted, setConverted] = useState<ConvertedDocx | null>(() => keptConversion(bytes) ?? null);
  // The blocks converted so far while the converter runs.
  const [arriving, setArriving] = useState<readonly string[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [column, setColumn] = useState<HTMLDivElement | null>(null);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const [columnRef, size] = useElementSize<HTMLDivElement>();
  const whole = useDocxPieces(column, converted?.blocks ?? arriving, converted !== null);
  useEndReachesEnd(scroller);
  const seconds = useElapsedSeconds(converted === null && failure === null);
  const setColumnRefs = useCallback(
    (element: HTMLDivElement | null) => {
      setColumn(element);
      columnRef(element);
    },
    [columnRef],
  );

  useEffect(() => {
    setFailure(null);
    setArriving(null);
    const kept = keptConversion(bytes);
    setConverted(kept ?? null);
    if (kept) {
      onUnitsResolved([singleUnit("Word 文档", undefined, kept.text)]);
      return undefined;
    }
    let current = true;
    const run = startDocxConversion(bytes, (blocks) => {
      if (current) setArriving(blocks);
    });
    run.result.then(
      (result) => {
        if (!current) return;
        setConverted(result);
        onUnitsResolved([singleUnit("Word 文档", undefined, result.text)]);
      },
      (error: unknown) => {
        if (current) setFailure(failureLine(FAILURE_PREFIXES.docx, error));
      },
    );
    return () => {
      current = false;
      run.cancel();
    };
  }, [bytes, onUnitsResolved]);

  if (failure !== null) {
    return (
      <ViewerFailure text={failure}>
        <OpenExternalButton openExternal={openExternal} />
      </ViewerFailure>
    );
  }
  const notice = converted && leftOutNotice(converted.leftOut);
  const shown = converted !== null && converted.blocks.length > 0;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {converted === null && (
        <div data-docx-busy="" className="border-b border-black/10 px-3 py-1.5 text-xs text-gray-400">
          正在转换 Word 文档…（已用 {seconds} 秒）
        </div>
      )}
      {notice && (
        <div data-docx-notice="" className="flex items-center gap-3 border-b border-black/10 bg-amber-400/10 px-3 py-1.5 text-xs text-amber-300">
          <span className="flex-1">{notice}</span>
          <OpenExternalButton openExternal={openExternal} />
        </div>
      )}
      <div ref={setScroller} tabIndex={-1} className="relative min-h-0 flex-1 overflow-auto bg-white text-black outline-none">
        <div ref={setColumnRefs} data-docx-column={whole ? "whole" : ""} className={COLUMN} />
        {/* The overlay's layer follows the column from the start and is filled once the document
            is shown: an element put in after the column would make it no longer its parent's last
            child, and where a style depends on that the web view works out the style of
            everything in the column again at once (a long document's, on the page's thread for
            a good part of a second). */}
        <div className="pointer-events-none absolute inset-0">{shown && size && renderOverlay(activeUnitId, size)}</div>
      </div>
    </div>
  );
}
