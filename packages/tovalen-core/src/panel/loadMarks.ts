// User-timing marks of one file's showing, read by the window's benchmark and tests: when the
// bytes arrived, the first frame after the viewer first reported its units (its first view), and
// when the core's snapshot was merged into the record (nothing on screen need change then: a
// PDF's pages are the same units with or without it).
export const BYTES_ARRIVED_MARK = "Tovalen file bytes arrived";
export const FIRST_VIEW_MARK = "Tovalen viewer first shown";
export const SNAPSHOT_MERGED_MARK = "Tovalen snapshot merged";

export function markBytesArrived(): void {
  performance.mark(BYTES_ARRIVED_MARK);
}

/** Two animation frames later: the first has painted what the report's render committed. */
export function markFirstViewSoon(): void {
  if (typeof requestAnimationFrame === "undefined") return;
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(FIRST_VIEW_MARK)));
}

export function markSnapshotMerged(): void {
  performance.mark(SNAPSHOT_MERGED_MARK);
}
