// A DXF drawing drawn once onto a fixed 800 × 600 canvas, the overlay exactly over it.
import { useEffect, useState } from "react";

import type { ViewerProps } from "../types";
import { singleUnit } from "../util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "../ViewerFailure";
import { CANVAS_H, CANVAS_W, drawDxf } from "./drawDxf";
import { FixedViewArea } from "./FixedViewArea";
import { readDrawing } from "./modelReading";

const SIZE = { width: CANVAS_W, height: CANVAS_H };

export default function Cad2DView({ bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    onUnitsResolved([singleUnit("CAD 图纸", SIZE)]);
  }, [onUnitsResolved]);

  useEffect(() => {
    if (canvas === null) return undefined;
    let current = true;
    setReady(false);
    setFailure(null);
    // dxf-parser reads the file in a worker; only the entities drawn come back.
    const read = readDrawing(bytes);
    const draw = async () => {
      const drawing = await read.result;
      if (!current || !drawing) return;
      drawDxf(canvas, drawing);
      setReady(true);
    };
    draw().catch((error: unknown) => {
      if (current) setFailure(failureLine(FAILURE_PREFIXES.cad2d, error));
    });
    return () => {
      current = false;
      read.cancel();
    };
  }, [canvas, bytes]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  return (
    <FixedViewArea>
      <canvas ref={setCanvas} width={CANVAS_W} height={CANVAS_H} className="block bg-white" />
      {ready && activeUnitId !== "" && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, SIZE)}</div>}
    </FixedViewArea>
  );
}
