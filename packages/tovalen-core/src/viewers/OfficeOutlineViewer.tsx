// A presentation as the text outline of its slides: no layout is drawn. A file not named .pptx
// is a legacy binary presentation and gets a notice and the default program instead.
import { useEffect, useState } from "react";

import { OpenExternalButton } from "./OpenExternalButton";
import { readSlideOutline, type OutlineSlide } from "./slideOutline";
import type { ViewerProps } from "./types";
import { numberedUnitId, numberedUnitIndex } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";

const FIXED_SIZE = { width: 800, height: 600 };

export default function OfficeOutlineViewer({ doc, bytes, activeUnitId, onUnitsResolved, renderOverlay, openExternal }: ViewerProps) {
  const [slides, setSlides] = useState<OutlineSlide[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const legacy = !doc.sourcePath.toLowerCase().endsWith(".pptx");

  useEffect(() => {
    let current = true;
    setSlides(null);
    setFailure(null);
    if (legacy) {
      onUnitsResolved([{ id: "0", index: 0, label: "旧版二进制格式" }]);
      return undefined;
    }
    readSlideOutline(new Uint8Array(bytes), () => current).then(
      (list) => {
        if (!current || list === null) return;
        setSlides(list);
        onUnitsResolved(list.map((slide, i) => ({ id: numberedUnitId("slide", i), kind: "slide", index: i, label: slide.label, text: slide.text })));
      },
      (error: unknown) => {
        if (current) setFailure(failureLine(FAILURE_PREFIXES["pptx-outline"], error) + '（建议"用默认程序打开"）');
      },
    );
    return () => {
      current = false;
    };
  }, [bytes, legacy, onUnitsResolved]);

  if (legacy) {
    return (
      <div className="flex flex-col items-start gap-2 p-4 text-xs text-gray-400">
        <div>旧版二进制格式（.ppt/.doc/.xls）暂不支持预览。</div>
        <OpenExternalButton openExternal={openExternal} />
      </div>
    );
  }
  if (failure !== null) return <ViewerFailure text={failure} />;
  const index = numberedUnitIndex(activeUnitId, "slide");
  const slide = index >= 0 ? slides?.[index] : undefined;
  return (
    <div className="relative min-h-0 flex-1 overflow-auto p-4">
      <div className="mb-2 text-[11px] opacity-60">仅提取文字大纲，未逐页渲染排版；需要看真实版式请"用默认程序打开"。</div>
      {slide && (
        <div>
          <div className="mb-1 font-medium">{slide.label}</div>
          <div className="text-[13px] leading-relaxed whitespace-pre-wrap">{slide.text}</div>
        </div>
      )}
      {activeUnitId !== "" && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, FIXED_SIZE)}</div>}
    </div>
  );
}
