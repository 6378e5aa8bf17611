// A Word document converted to HTML and shown whole in a white column; the overlay fills the
// scrolling area. The package's inflated size is checked before the converter sees it, the
// converter reads the package under bounds of its own and never a style map from the file, and
// its HTML is sanitised before it is inserted into a column that holds everything of it.
import { useEffect, useState } from "react";

import { docxPlainText, sanitizeDocxHtml } from "./docxHtml";
import { OpenExternalButton } from "./OpenExternalButton";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit } from "./util";
import { failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";
import { convertWordPackage } from "./zip/wordPackage";

// Layout and paint containment make the column the box of everything inside it, fixed
// positions included, and clip it there; a wide table or picture scrolls within the column.
const COLUMN =
  "mx-auto max-w-[820px] overflow-x-auto p-8 [contain:layout_paint] text-[13px] leading-relaxed [&_h1]:text-[20px] [&_h1]:font-bold [&_h2]:text-[18px] " +
  "[&_h2]:font-bold [&_table]:border-collapse [&_td]:border [&_td]:border-gray-300 [&_td]:px-2 [&_td]:py-1 " +
  "[&_th]:border [&_th]:border-gray-300 [&_th]:px-2 [&_th]:py-1";

export default function DocxViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay, openExternal }: ViewerProps) {
  const [html, setHtml] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [columnRef, size] = useElementSize<HTMLDivElement>();

  useEffect(() => {
    let current = true;
    setHtml(null);
    setFailure(null);
    const convert = async () => {
      const data = new Uint8Array(bytes);
      const entries = await checkOfficePackage(data, () => current);
      if (!current) return;
      const converted = await convertWordPackage(data, entries);
      if (!current) return;
      setHtml(sanitizeDocxHtml(converted));
      onUnitsResolved([singleUnit("Word 文档", undefined, docxPlainText(converted))]);
    };
    convert().catch((error: unknown) => {
      if (current) setFailure(failureLine("Word 解析失败：", error));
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
  return (
    <div className="relative min-h-0 flex-1 overflow-auto bg-white text-black">
      <div ref={columnRef} data-docx-column="" className={COLUMN} dangerouslySetInnerHTML={{ __html: html ?? "" }} />
      {html && size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
    </div>
  );
}
