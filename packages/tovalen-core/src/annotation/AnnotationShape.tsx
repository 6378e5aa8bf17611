// The red vector marks, drawn on the overlay's 100 × 100 view box (a fraction f at 100 f).
import type { MouseEvent } from "react";

import type { Point, TovalenAnnotation } from "../document-model";
import type { Draft } from "./drawing";

export const ARROWHEAD_ID = "tovalen-arrowhead";
const RED = "#ef4444";
const FILL = "rgba(239,68,68,0.12)";

const pointList = (points: Point[]) => points.map((p) => `${p.x * 100},${p.y * 100}`).join(" ");

export function ArrowheadMarker() {
  return (
    <defs>
      <marker id={ARROWHEAD_ID} markerWidth={6} markerHeight={6} refX={5} refY={3} orient="auto">
        <path d="M0,0 L6,3 L0,6 z" fill={RED} />
      </marker>
    </defs>
  );
}

interface ShapeProps {
  annotation: TovalenAnnotation;
  onClick: (event: MouseEvent<SVGElement>) => void;
}

/** One stored mark; a record of another kind, or without what its kind needs, draws nothing. */
export function AnnotationShape({ annotation, onClick }: ShapeProps) {
  const { kind, bbox, points } = annotation;
  const common = {
    onClick,
    "data-annotation-id": annotation.id,
    className: "cursor-pointer",
    style: { pointerEvents: "visiblePainted" as const },
  };
  if (kind === "rect" && bbox) {
    return (
      <rect {...common} x={bbox.x * 100} y={bbox.y * 100} width={bbox.width * 100} height={bbox.height * 100}
        fill={FILL} stroke={RED} strokeWidth={0.4} />
    );
  }
  if (kind === "arrow" && points?.length === 2) {
    const [a, b] = points as [Point, Point];
    return (
      <line {...common} x1={a.x * 100} y1={a.y * 100} x2={b.x * 100} y2={b.y * 100}
        stroke={RED} strokeWidth={0.5} markerEnd={`url(#${ARROWHEAD_ID})`} />
    );
  }
  if (kind === "freehand" && points && points.length >= 1) {
    return (
      <polyline {...common} points={pointList(points)} fill="none" stroke={RED} strokeWidth={0.5}
        strokeLinecap="round" strokeLinejoin="round" />
    );
  }
  if (kind === "note" && bbox) {
    return <circle {...common} cx={bbox.x * 100} cy={bbox.y * 100} r={1.4} fill={RED} stroke="white" strokeWidth={0.3} />;
  }
  return null;
}

/** The shape being dragged: a dashed rectangle, a dashed line without head, or the stroke so far. */
export function DraftShape({ draft }: { draft: Draft }) {
  const last = draft.points[draft.points.length - 1] ?? draft.start;
  const { start } = draft;
  if (draft.kind === "rect") {
    return (
      <rect x={Math.min(start.x, last.x) * 100} y={Math.min(start.y, last.y) * 100}
        width={Math.abs(last.x - start.x) * 100} height={Math.abs(last.y - start.y) * 100}
        fill={FILL} stroke={RED} strokeWidth={0.4} strokeDasharray="1,1" />
    );
  }
  if (draft.kind === "arrow") {
    return (
      <line x1={start.x * 100} y1={start.y * 100} x2={last.x * 100} y2={last.y * 100}
        stroke={RED} strokeWidth={0.5} strokeDasharray="1,1" />
    );
  }
  return (
    <polyline points={pointList(draft.points)} fill="none" stroke={RED} strokeWidth={0.5}
      strokeLinecap="round" strokeLinejoin="round" />
  );
}
