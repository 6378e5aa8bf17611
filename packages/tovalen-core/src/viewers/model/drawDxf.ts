// A DXF drawing's lines, polylines, circles and arcs on an 800 × 600 canvas: the bounds of
// what is drawn fitted with a 5% margin on each side, centred, with the drawing's y axis (up)
// turned to the canvas's (down). Every other entity is skipped; block references are not expanded.

export const CANVAS_W = 800;
export const CANVAS_H = 600;

interface DxfPoint {
  x: number;
  y: number;
}

export interface DxfEntity {
  type: string;
  vertices?: DxfPoint[];
  shape?: boolean;
  center?: DxfPoint;
  radius?: number;
  startAngle?: number;
  endAngle?: number;
}

export interface DxfDrawing {
  entities?: DxfEntity[];
}

/** The part of a 2-D context that the drawing uses. */
export interface DxfContext {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  clearRect(x: number, y: number, w: number, h: number): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, radius: number, start: number, end: number): void;
  closePath(): void;
  stroke(): void;
}

const isPolyline = (type: string) => type === "LWPOLYLINE" || type === "POLYLINE";

function boundsPoints(entities: readonly DxfEntity[]): DxfPoint[] {
  const points: DxfPoint[] = [];
  for (const entity of entities) {
    if (entity.type === "LINE" && (entity.vertices?.length ?? 0) >= 2) points.push(...entity.vertices!);
    else if (isPolyline(entity.type) && entity.vertices) points.push(...entity.vertices);
    else if ((entity.type === "CIRCLE" || entity.type === "ARC") && entity.center) {
      const r = entity.radius ?? 0;
      points.push({ x: entity.center.x - r, y: entity.center.y - r }, { x: entity.center.x + r, y: entity.center.y + r });
    }
  }
  return points;
}

/** Where a drawing point lands on the canvas, and how long a drawing length is there. */
export interface DxfFit {
  scale: number;
  x: (x: number) => number;
  y: (y: number) => number;
}

export function fitDxf(entities: readonly DxfEntity[]): DxfFit {
  const points = boundsPoints(entities);
  if (points.length === 0) points.push({ x: 0, y: 0 });
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const minX = Math.min(...xs);
  const maxX = Math.max(...xs);
  const minY = Math.min(...ys);
  const maxY = Math.max(...ys);
  const w = maxX - minX || 1;
  const h = maxY - minY || 1;
  const scale = Math.min((CANVAS_W * 0.9) / w, (CANVAS_H * 0.9) / h);
  return {
    scale,
    x: (x) => CANVAS_W / 2 - ((minX + maxX) / 2) * scale + x * scale,
    y: (y) => CANVAS_H / 2 + ((minY + maxY) / 2) * scale - y * scale,
  };
}

export function drawDxf(canvas: { getContext(kind: "2d"): DxfContext | null }, drawing: DxfDrawing): void {
  const context = canvas.getContext("2d");
  if (context === null) return;
  const entities = drawing.entities ?? [];
  const fit = fitDxf(entities);
  context.clearRect(0, 0, CANVAS_W, CANVAS_H);
  context.fillStyle = "#fff";
  context.fillRect(0, 0, CANVAS_W, CANVAS_H);
  context.strokeStyle = "#1a1a1a";
  context.lineWidth = 1;
  for (const entity of entities) {
    const vertices = entity.vertices ?? [];
    context.beginPath();
    if (entity.type === "LINE" && vertices.length >= 2) {
      context.moveTo(fit.x(vertices[0]!.x), fit.y(vertices[0]!.y));
      context.lineTo(fit.x(vertices[1]!.x), fit.y(vertices[1]!.y));
    } else if (isPolyline(entity.type) && vertices.length >= 1) {
      context.moveTo(fit.x(vertices[0]!.x), fit.y(vertices[0]!.y));
      for (const vertex of vertices.slice(1)) context.lineTo(fit.x(vertex.x), fit.y(vertex.y));
      if (entity.shape) context.closePath();
    } else if (entity.type === "CIRCLE" && entity.center) {
      context.arc(fit.x(entity.center.x), fit.y(entity.center.y), (entity.radius ?? 0) * fit.scale, 0, Math.PI * 2);
    } else if (entity.type === "ARC" && entity.center) {
      // Clockwise on screen from -end to -start: with y turned, the drawing's counter-clockwise arc.
      context.arc(
        fit.x(entity.center.x),
        fit.y(entity.center.y),
        (entity.radius ?? 0) * fit.scale,
        -(entity.endAngle ?? 0),
        -(entity.startAngle ?? 0),
      );
    } else {
      continue;
    }
    context.stroke();
  }
}
