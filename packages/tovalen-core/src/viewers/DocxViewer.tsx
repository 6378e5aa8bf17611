// A Word document converted to HTML and shown whole in a white column; the overlay fills the
// scrolling area. The package's inflated size is checked before the converter sees it, and the
// converter's HTML is sanitised before it is inserted.
import mammoth from "mammoth";
import { useEffect, useState } from "react";

import { docxPlainText, sanitizeDocxHtml } from "./docxHtml";
import { OpenExternalButton } from "./OpenExternalButton";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit } from "./util";
import { failureLine, ViewerFailure } from "./ViewerFailure";
import { checkOfficePackage } from "./zip/officePackage";

const COLUMN =
  "mx-auto max-w-[820px] p-8 text-[13px] leading-relaxed [&_h1]:text-[20px] [&_h1]:font-bold [&_h2]:text-[18px] " +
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
      await checkOfficePackage(new Uint8Array(bytes), () => current);
      if (!current) return;
      const result = await mammoth.convertToHtml({ arrayBuffer: bytes });
      if (!current) return;
      const safe = sanitizeDocxHtml(result.value);
      setHtml(safe);
      onUnitsResolved([singleUnit("Word 文档", undefined, docxPlainText(result.value))]);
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
      <div ref={columnRef} className={COLUMN} dangerouslySetInnerHTML={{ __html: html ?? "" }} />
      {html && size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
    </div>
  );
}
