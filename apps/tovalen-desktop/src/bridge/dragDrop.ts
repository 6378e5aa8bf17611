// Files dragged onto the window: the window layer turns the native drag into four events and
// dispatches each on `window` as a DOM event of this name.
export const DRAG_DROP_EVENT = "tovalen:drag-drop";

export interface DragDropPosition {
  x: number;
  y: number;
}

export type DragDropEvent =
  | { type: "enter"; paths: string[]; position: DragDropPosition }
  | { type: "over"; position: DragDropPosition }
  | { type: "drop"; paths: string[]; position: DragDropPosition }
  | { type: "leave" };

/** Subscribes to the four events; answers the function that ends the subscription. */
export async function onDragDropEvent(
  handler: (event: DragDropEvent) => void,
  target: EventTarget = window,
): Promise<() => void> {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (isDragDropEvent(detail)) handler(detail);
  };
  target.addEventListener(DRAG_DROP_EVENT, listener);
  return () => target.removeEventListener(DRAG_DROP_EVENT, listener);
}

function isDragDropEvent(value: unknown): value is DragDropEvent {
  if (typeof value !== "object" || value === null) return false;
  const { type, paths } = value as { type?: unknown; paths?: unknown };
  const hasPaths = Array.isArray(paths) && paths.every((p) => typeof p === "string");
  switch (type) {
    case "enter":
    case "drop":
      return hasPaths;
    case "over":
    case "leave":
      return true;
    default:
      return false;
  }
}
