// Plain text, mark-up and every file whose extension the registry does not know: the active
// snapshot block when the core's snapshot is there, else the file's own first 256 KiB. The text
// goes in as pieces whose layout waits until they are scrolled to, with no more than a few
// combining marks on any one character.
import { useEffect, useMemo } from "react";

import { capCombiningMarks } from "./combiningMarks";
import { pieceHeightEstimate, textPieces } from "./textPieces";
import { previewText, visibleText } from "./textPreview";
import type { ViewerProps } from "./types";
import { useElementSize } from "./useElementSize";
import { singleUnit } from "./util";

export default function TextViewer({ doc, bytes, fileSize, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  // Decoded once per file: a new record or another active block does not decode again.
  const preview = useMemo(() => previewText(bytes, fileSize), [bytes, fileSize]);
  const [areaRef, size] = useElementSize<HTMLDivElement>();
  const text = visibleText(doc, activeUnitId, preview);
  // Capped, cut and sized once per text: the panel renders the viewer again as marks are drawn.
  const pieces = useMemo(() => textPieces(capCombiningMarks(text)).map((piece) => ({ piece, height: pieceHeightEstimate(piece) })), [text]);

  useEffect(() => {
    onUnitsResolved([singleUnit("文本")]);
  }, [onUnitsResolved]);

  return (
    <div ref={areaRef} className="relative min-h-0 flex-1 overflow-auto">
      <pre className="m-0 p-3 font-mono text-xs leading-relaxed break-words whitespace-pre-wrap">
        {pieces.map(({ piece, height }, at) => (
          <span key={at} className="block [content-visibility:auto]" style={{ containIntrinsicSize: `auto ${height}px` }}>
            {piece}
          </span>
        ))}
      </pre>
      {size && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, size)}</div>}
    </div>
  );
}
