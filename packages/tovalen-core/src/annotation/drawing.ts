// What a pointer drag makes on the overlay, as plain data: positions are fractions from 0 to 1
// of the overlay's box, and a finished shape waits for its note before it becomes an annotation.
import type { BBox, Point, TovalenAnnotation, TovalenAnnotationKind } from "../document-model";

export type Mode = "view" | "rect" | "arrow" | "freehand" | "note";
export type DrawingMode = Exclude<Mode, "view" | "note">;

export const TOOLS: ReadonlyArray<{ mode: Mode; label: string }> = [
  { mode: "view", label: "浏览" },
  { mode: "rect", label: "框" },
  { mode: "arrow", label: "箭头" },
  { mode: "freehand", label: "画笔" },
  { mode: "note", label: "批注" },
];

/** A rectangle narrower or lower than this fraction of the box is dropped. */
export const MIN_SIZE = 0.005;

export const EMPTY_NOTE = "（无说明）";

export interface Draft {
  kind: DrawingMode;
  start: Point;
  points: Point[];
}

export interface PendingNote {
  kind: TovalenAnnotationKind;
  bbox?: BBox;
  points?: Point[];
  anchor: Point;
}

export interface BoxRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

const clamp01 = (v: number) => (v < 0 ? 0 : v > 1 ? 1 : v);

/** The pointer's position as fractions of the box as laid out now, each clamped into [0, 1]. */
export function toFrac(clientX: number, clientY: number, box: BoxRect): Point {
  return { x: clamp01((clientX - box.left) / box.width), y: clamp01((clientY - box.top) / box.height) };
}

export function startDraft(kind: DrawingMode, point: Point): Draft {
  return { kind, start: point, points: [point] };
}

/** Freehand keeps every move; rectangles and arrows keep the start and the latest point. */
export function moveDraft(draft: Draft, point: Point): Draft {
  return { ...draft, points: draft.kind === "freehand" ? [...draft.points, point] : [draft.start, point] };
}

/** The shape waiting for its note, or undefined when the drag makes nothing. */
export function releaseDraft(draft: Draft): PendingNote | undefined {
  const last = draft.points[draft.points.length - 1] ?? draft.start;
  switch (draft.kind) {
    case "arrow":
      return { kind: "arrow", points: [draft.start, last], anchor: last };
    case "rect": {
      const bbox = {
        x: Math.min(draft.start.x, last.x),
        y: Math.min(draft.start.y, last.y),
        width: Math.abs(last.x - draft.start.x),
        height: Math.abs(last.y - draft.start.y),
      };
      if (bbox.width < MIN_SIZE || bbox.height < MIN_SIZE) return undefined;
      return { kind: "rect", bbox, anchor: { x: bbox.x, y: bbox.y } };
    }
    case "freehand":
      return draft.points.length < 2 ? undefined : { kind: "freehand", points: draft.points, anchor: draft.points[0]! };
  }
}

/** The note tool opens its note at the press, as a point with a zero-size box. */
export function pendingNoteAt(point: Point): PendingNote {
  return { kind: "note", bbox: { x: point.x, y: point.y, width: 0, height: 0 }, anchor: point };
}

/** Where a mark's popup opens: the box's top-left corner, else the first point, else 0, 0. */
export function anchorOf(annotation: TovalenAnnotation): Point {
  if (annotation.bbox) return { x: annotation.bbox.x, y: annotation.bbox.y };
  return annotation.points?.[0] ?? { x: 0, y: 0 };
}

/** The annotation a committed note makes; fields without a value are left out. */
export function buildAnnotation(
  pending: PendingNote,
  unitId: string,
  noteText: string,
  id: string,
  createdAt: number,
): TovalenAnnotation {
  return {
    id,
    unitId,
    kind: pending.kind,
    ...(pending.bbox && { bbox: pending.bbox }),
    ...(pending.points && { points: pending.points }),
    note: noteText.trim() || EMPTY_NOTE,
    createdAt,
  };
}
