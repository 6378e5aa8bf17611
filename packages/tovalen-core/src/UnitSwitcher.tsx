// The unit strip: one button per unit in the record's order, in a single row 32 px high that
// scrolls sideways when the buttons do not fit; the scroll bar then takes its room below the row.
// Only the buttons in view, and a margin of them either side, are in the page: a file of a
// million units would otherwise make a million buttons. The row is as wide as all its buttons
// together, each one's width measured once it has been drawn (a row too wide for the layout
// engine is scrolled in proportion, see stripScroll).
// Buttons are memoised, so a switch redraws only the two that change.
import { memo, useLayoutEffect, useRef, useState } from "react";

import type { TovalenUnit } from "./document-model";
import { StripLayout, stripScroll } from "./panel/stripLayout";
import { useScrollView } from "./viewers/useScrollView";

export interface UnitSwitcherProps {
  units: TovalenUnit[];
  activeUnitId: string;
  onChange: (unitId: string) => void;
}

// The row's inner spacing either side, in pixels.
const PADDING = 8;
// Pixels of buttons kept in the page beyond either edge of the view.
const MARGIN = 800;
// The view's width assumed while the row has none (not laid out yet).
const UNMEASURED_VIEW = 2000;

const UnitButton = memo(function UnitButton({
  id,
  label,
  active,
  onChange,
}: {
  id: string;
  label: string;
  active: boolean;
  onChange: (unitId: string) => void;
}) {
  return (
    <button
      type="button"
      title={label}
      onClick={() => onChange(id)}
      data-unit-id={id}
      className={`shrink-0 rounded px-2 py-0.5 whitespace-nowrap ${active ? "bg-blue-600 text-white" : "text-gray-400 hover:bg-white/10"}`}
    >
      {label}
    </button>
  );
});

function sameLabels(labels: readonly string[], units: readonly TovalenUnit[]): boolean {
  if (labels.length !== units.length) return false;
  for (let i = 0; i < units.length; i++) if (labels[i] !== units[i]!.label) return false;
  return true;
}

// The panel gives a new list whenever its record changes; the layout, and the widths measured
// in it, are kept for as long as the labels stay the same.
// The labels are compared only when the list itself is new, not at every render of a scroll.
function useStripLayout(units: readonly TovalenUnit[]): StripLayout {
  const held = useRef<{ units: readonly TovalenUnit[]; layout: StripLayout } | null>(null);
  if (held.current?.units !== units) {
    const layout =
      held.current !== null && sameLabels(held.current.layout.labels, units)
        ? held.current.layout
        : new StripLayout(units.map((unit) => unit.label));
    held.current = { units, layout };
  }
  return held.current.layout;
}

export function UnitSwitcher({ units, activeUnitId, onChange }: UnitSwitcherProps) {
  const layout = useStripLayout(units);
  const [scrollerRef, scroller, view] = useScrollView<HTMLDivElement>("x");
  const row = useRef<HTMLDivElement>(null);
  const [, setMeasured] = useState(0);
  const unitsNow = useRef(units);
  unitsNow.current = units;

  const viewWidth = view.size || UNMEASURED_VIEW;
  const scroll = stripScroll(layout.width() + 2 * PADDING, viewWidth);
  const at = scroll.toRow(view.offset);
  const from = layout.indexAt(at - PADDING - MARGIN);
  const to = Math.min(layout.count, layout.indexAt(at - PADDING + viewWidth + MARGIN) + 1);
  // Where the first button drawn stands in the scrolling content, so that the row's position
  // `at` lies at the view's left edge.
  const rowLeft = view.offset + PADDING + layout.start(from) - at;

  // Buttons drawn for the first time are measured; when that moves the button at the view's
  // left edge, the row is scrolled by as much, so that what the user sees stays put.
  useLayoutEffect(() => {
    if (scroller === null) return;
    const before = stripScroll(layout.width() + 2 * PADDING, scroller.clientWidth);
    const edge = before.toRow(scroller.scrollLeft);
    const anchor = layout.indexAt(edge - PADDING);
    const anchorStart = layout.start(anchor);
    let moved = false;
    Array.from(row.current!.children).forEach((button, k) => {
      if (!layout.isMeasured(from + k) && layout.measure(from + k, button.getBoundingClientRect().width)) moved = true;
    });
    if (!moved) return;
    const after = stripScroll(layout.width() + 2 * PADDING, scroller.clientWidth);
    const target = after.toScroll(edge + layout.start(anchor) - anchorStart);
    if (Math.abs(target - scroller.scrollLeft) >= 1) scroller.scrollLeft = target;
    setMeasured((n) => n + 1);
  });

  // A unit made active from outside the strip (the snapshot's first unit, a located issue) is
  // scrolled into view; a click on a button in view scrolls nothing.
  useLayoutEffect(() => {
    const index = unitsNow.current.findIndex((unit) => unit.id === activeUnitId);
    if (index < 0 || scroller === null) return;
    const shown = stripScroll(layout.width() + 2 * PADDING, scroller.clientWidth);
    const edge = shown.toRow(scroller.scrollLeft);
    const left = PADDING + layout.start(index);
    const right = PADDING + layout.end(index);
    if (left < edge) scroller.scrollLeft = shown.toScroll(left - PADDING);
    else if (right > edge + scroller.clientWidth) scroller.scrollLeft = shown.toScroll(right + PADDING - scroller.clientWidth);
  }, [activeUnitId, layout, scroller]);

  return (
    <div ref={scrollerRef} data-unit-strip="" className="shrink-0 overflow-x-auto overflow-y-hidden border-b border-white/10 text-[11px]">
      <div className="relative h-8" style={{ width: scroll.track }}>
        <div ref={row} className="absolute inset-y-0 flex items-center gap-1" style={{ left: rowLeft }}>
          {units.slice(from, to).map((unit, k) => (
            <UnitButton key={from + k} id={unit.id} label={unit.label} active={unit.id === activeUnitId} onChange={onChange} />
          ))}
        </div>
      </div>
    </div>
  );
}
