// User-timing marks of one file's showing, read by the window's benchmark: when the bytes
// arrived, and the first frame after the viewer first reported its units (its first view).
export const BYTES_ARRIVED_MARK = "Tovalen file bytes arrived";
export const FIRST_VIEW_MARK = "Tovalen viewer first shown";

export function markBytesArrived(): void {
  performance.mark(BYTES_ARRIVED_MARK);
}

/** Two animation frames later: the first has painted what the report's render committed. */
export function markFirstViewSoon(): void {
  if (typeof requestAnimationFrame === "undefined") return;
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(FIRST_VIEW_MARK)));
}
