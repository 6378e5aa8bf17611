import { describe, expect, it } from "vitest";

import { DRAG_DROP_EVENT, onDragDropEvent, type DragDropEvent } from "./dragDrop";

const fire = (target: EventTarget, detail: unknown) => target.dispatchEvent(new CustomEvent(DRAG_DROP_EVENT, { detail }));

describe("onDragDropEvent", () => {
  it("hands over the four kinds of event and nothing after the subscription ends", async () => {
    const target = new EventTarget();
    const seen: DragDropEvent[] = [];
    const stop = await onDragDropEvent((e) => seen.push(e), target);
    const events: DragDropEvent[] = [
      { type: "enter", paths: ["/a b/一.txt"], position: { x: 1, y: 2 } },
      { type: "over", position: { x: 3, y: 4 } },
      { type: "drop", paths: ["/a", "/b", "/c"], position: { x: 3, y: 4 } },
      { type: "leave" },
    ];
    for (const e of events) fire(target, e);
    stop();
    fire(target, { type: "leave" });
    expect(seen).toEqual(events);
  });

  it("ignores events of that name whose detail is not one of the four", async () => {
    const target = new EventTarget();
    const seen: DragDropEvent[] = [];
    await onDragDropEvent((e) => seen.push(e), target);
    for (const detail of [null, "drop", { type: "drop" }, { type: "drop", paths: [1] }, { type: "paste", paths: [] }]) {
      fire(target, detail);
    }
    expect(seen).toEqual([]);
  });
});
