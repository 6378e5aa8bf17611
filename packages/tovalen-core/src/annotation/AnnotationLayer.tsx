// The mark-up overlay of one unit: draws the owner's marks, turns drags into rectangles, arrows
// and strokes, asks for each new mark's note and hands the finished annotation to the owner.
// It keeps no annotations of its own. With the view tool only the marks, the toolbar and the
// popups take pointer events, so the content beneath still scrolls and selects.
import { useRef, useState, type MouseEvent, type PointerEvent } from "react";

import type { TovalenAnnotation } from "../document-model";
import { AnnotationShape, ArrowheadMarker, DraftShape } from "./AnnotationShape";
import {
  buildAnnotation,
  moveDraft,
  pendingNoteAt,
  releaseDraft,
  startDraft,
  toFrac,
  TOOLS,
  type Draft,
  type Mode,
  type PendingNote,
} from "./drawing";
import { MarkPopup } from "./MarkPopup";
import { nextId } from "./nextId";
import { NotePopup } from "./NotePopup";

export interface AnnotationLayerProps {
  unitId: string;
  annotations: TovalenAnnotation[];
  onAdd: (annotation: TovalenAnnotation) => void;
  onRemove?: (id: string) => void;
}

export function AnnotationLayer({ unitId, annotations, onAdd, onRemove }: AnnotationLayerProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const [mode, setMode] = useState<Mode>("view");
  // Moves can arrive faster than renders: the draft lives in a ref, and the state only redraws it.
  const draftRef = useRef<Draft | null>(null);
  const [draft, setDraft] = useState<Draft | null>(null);
  const [pending, setPending] = useState<PendingNote | null>(null);
  const [noteText, setNoteText] = useState("");
  const [viewingId, setViewingId] = useState<string | null>(null);

  const updateDraft = (next: Draft | null) => {
    draftRef.current = next;
    setDraft(next);
  };

  const pointAt = (event: PointerEvent) => toFrac(event.clientX, event.clientY, rootRef.current!.getBoundingClientRect());

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (mode === "view" || pending !== null) return;
    const point = pointAt(event);
    if (mode === "note") {
      setPending(pendingNoteAt(point));
      return;
    }
    event.currentTarget.setPointerCapture(event.pointerId);
    updateDraft(startDraft(mode, point));
  };

  // A press on the drawing surface draws; its mouse default would move the focus to the page and
  // take it from the note field that the note tool opens at this very press.
  const onMouseDown = (event: MouseEvent<SVGSVGElement>) => {
    if (mode !== "view") event.preventDefault();
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    if (draftRef.current) updateDraft(moveDraft(draftRef.current, pointAt(event)));
  };

  const onPointerUp = () => {
    const current = draftRef.current;
    if (!current) return;
    updateDraft(null);
    const finished = releaseDraft(current);
    if (finished) setPending(finished);
  };

  const closeNote = () => {
    setPending(null);
    setNoteText("");
  };

  const commitNote = () => {
    if (pending === null) return;
    onAdd(buildAnnotation(pending, unitId, noteText, nextId(), Date.now()));
    closeNote();
  };

  const viewing = viewingId === null ? undefined : annotations.find((a) => a.id === viewingId);
  const drawing = mode !== "view";
  return (
    <div ref={rootRef} className="pointer-events-none absolute inset-0" data-tovalen-overlay={unitId}>
      <svg
        viewBox="0 0 100 100"
        preserveAspectRatio="none"
        className="absolute inset-0 h-full w-full"
        style={{ pointerEvents: drawing ? "all" : "none", touchAction: drawing ? "none" : "auto" }}
        onPointerDown={onPointerDown}
        onMouseDown={onMouseDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
      >
        <ArrowheadMarker />
        {annotations.map((annotation) => (
          <AnnotationShape
            key={annotation.id}
            annotation={annotation}
            onClick={() => {
              if (mode === "view") setViewingId(annotation.id);
            }}
          />
        ))}
        {draft && <DraftShape draft={draft} />}
      </svg>
      <div className="pointer-events-auto absolute top-1.5 right-1.5 z-10 flex gap-0.5 rounded bg-black/60 p-0.5 text-[11px]">
        {TOOLS.map((tool) => (
          <button
            key={tool.mode}
            type="button"
            onClick={() => setMode(tool.mode)}
            className={`rounded px-2 py-0.5 ${tool.mode === mode ? "bg-blue-600 text-white" : "bg-gray-200 text-gray-800"}`}
          >
            {tool.label}
          </button>
        ))}
      </div>
      {pending && (
        <NotePopup anchor={pending.anchor} text={noteText} onText={setNoteText} onCommit={commitNote} onCancel={closeNote} />
      )}
      {viewing && (
        <MarkPopup
          annotation={viewing}
          onClose={() => setViewingId(null)}
          onRemove={
            onRemove &&
            (() => {
              onRemove(viewing.id);
              setViewingId(null);
            })
          }
        />
      )}
    </div>
  );
}
