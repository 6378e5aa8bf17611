// A Photoshop document as its composite image and each of its leaf layers, one at a time. The
// structure is read first without pixels; only a document within the pixel bound is decoded.
import { readPsd } from "ag-psd";
import { useEffect, useState } from "react";

import { checkPixelBudget, flattenLayers, type FlatLayer, type LayerNode } from "./psdLayers";
import type { ViewerProps } from "./types";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";

interface ReadDocument {
  composite?: HTMLCanvasElement;
  layers: FlatLayer[];
}

function read(bytes: ArrayBuffer): ReadDocument {
  checkPixelBudget(readPsd(bytes, { skipLayerImageData: true, skipCompositeImageData: true, skipThumbnail: true }) as { width: number; height: number; children?: LayerNode[] });
  const psd = readPsd(bytes);
  return { composite: psd.canvas, layers: flattenLayers((psd.children ?? []) as LayerNode[]) };
}

// Inserts the reader's own canvas, without copying its pixels.
function CanvasMount({ canvas }: { canvas: HTMLCanvasElement }) {
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  useEffect(() => {
    if (host === null) return;
    canvas.style.display = "block";
    canvas.style.maxWidth = "100%";
    canvas.style.maxHeight = "100%";
    host.replaceChildren(canvas);
  }, [host, canvas]);
  return <div ref={setHost} />;
}

export default function PsdViewer({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [document, setDocument] = useState<ReadDocument | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    setDocument(null);
    setFailure(null);
    let current = true;
    // Yield once so that the empty view is on screen while a large document is read.
    const timer = setTimeout(() => {
      if (!current) return;
      try {
        const read_ = read(bytes);
        setDocument(read_);
        const size = (canvas?: HTMLCanvasElement) => (canvas ? { renderSize: { width: canvas.width, height: canvas.height } } : {});
        onUnitsResolved([
          { id: "composite", index: 0, label: "合成预览", ...size(read_.composite) },
          ...read_.layers.map((layer, i) => ({
            id: `layer-${i}`,
            index: i + 1,
            label: `图层：${layer.name}${layer.hidden ? "（隐藏）" : ""}`,
            ...size(layer.canvas),
          })),
        ]);
      } catch (error) {
        setFailure(failureLine(FAILURE_PREFIXES.psd, error));
      }
    }, 0);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [bytes, onUnitsResolved]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  const layerIndex = /^layer-(\d+)$/.exec(activeUnitId);
  const canvas =
    activeUnitId === "composite" ? document?.composite : layerIndex ? document?.layers[Number(layerIndex[1])]?.canvas : undefined;
  return (
    <div className="relative min-h-0 flex-1 overflow-auto bg-black/20 p-4">
      {document && !canvas && <div className="p-4 text-xs text-gray-400">该图层无像素内容（可能是调整图层/文字图层）</div>}
      {document && canvas && (
        <div className="relative mx-auto w-fit">
          <CanvasMount canvas={canvas} />
          <div className="pointer-events-none absolute inset-0">
            {renderOverlay(activeUnitId, { width: canvas.width, height: canvas.height })}
          </div>
        </div>
      )}
    </div>
  );
}
