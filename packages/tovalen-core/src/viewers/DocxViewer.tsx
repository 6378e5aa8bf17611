// A Word document converted to HTML and shown in a white column; the overlay fills the
// scrolling area. The package's inflated size is checked before the converter sees it, the
// converter reads the package under bounds of its own and never a style map from the file, and
// its HTML is sanitised before it is inserted into a column that holds everything of it. A
// document past the bounds shows its start, and pictures past theirs as placeholders, under a
// notice that says what was left out.
import { useEffect, useState } from "react";

import { checkBoxesAsText, docxPlainText, sanitizeDocxHtml } from "./docxHtml";
import { OpenExternalButton } from "./OpenExternalButton";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";
import { convertWordPackage, type WordConversion } from "./zip/wordPackage";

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
const COLUMN =
  "mx-auto max-w-[820px] overflow-x-auto p-8 [contain:layout_paint] whitespace-pre-wrap [tab-size:2em] " +
  "text-[13px] leading-relaxed [&_h1]:text-[20px] [&_h1]:font-bold [&_h2]:text-[18px] " +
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

export default function DocxViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay, openExternal }: ViewerProps) {
  const [html, setHtml] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [columnRef, size] = useElementSize<HTMLDivElement>();

  useEffect(() => {
    let current = true;
    setHtml(null);
    setNotice(null);
    setFailure(null);
    const convert = async () => {
      const data = new Uint8Array(bytes);
      const entries = await checkOfficePackage(data, () => current);
      if (!current) return;
      const { html: converted, ...leftOut } = await convertWordPackage(data, entries, undefined, () => current);
      if (!current) return;
      const shown = checkBoxesAsText(converted);
      setHtml(sanitizeDocxHtml(shown));
      setNotice(leftOutNotice(leftOut));
      onUnitsResolved([singleUnit("Word 文档", undefined, docxPlainText(shown))]);
    };
    convert().catch((error: unknown) => {
      if (current) setFailure(failureLine(FAILURE_PREFIXES.docx, error));
    });
    return () => {
      current = false;
    };
  }, [bytes, onUnitsResolved]);

  if (failure !== null) {
    return (
      <ViewerFailure text={failure}>
        <OpenExternalButton openExternal={openExternal} />
      </ViewerFailure>
    );
  }
  const column = (
    <div className="relative min-h-0 flex-1 overflow-auto bg-white text-black">
      <div ref={columnRef} data-docx-column="" className={COLUMN} dangerouslySetInnerHTML={{ __html: html ?? "" }} />
      {html && size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
    </div>
  );
  if (notice === null) return column;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div data-docx-notice="" className="flex items-center gap-3 border-b border-black/10 bg-amber-400/10 px-3 py-1.5 text-xs text-amber-300">
        <span className="flex-1">{notice}</span>
        <OpenExternalButton openExternal={openExternal} />
      </div>
      {column}
    </div>
  );
}
