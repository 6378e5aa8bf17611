import type { DragDropEvent } from "../bridge";

export const MANY_DROPPED = "一次只能打开一个文件，已选择第一个。";

/** What a drag-and-drop event opens: the first dropped path, and whether others were dropped. */
export function droppedPath(event: DragDropEvent): { path: string; many: boolean } | null {
  const first = event.type === "drop" ? event.paths[0] : undefined;
  return first === undefined ? null : { path: first, many: event.type === "drop" && event.paths.length > 1 };
}
