// The stored form of a document's annotations: the compact JSON text of the whole list.
import type { TovalenAnnotation } from "../document-model";

export const NOT_A_LIST = "存储的标注不是列表";

/**
 * The list a stored value holds: none or the empty text is the empty list; the records are taken
 * as they come. Throws for a text that is not JSON, and for JSON that is not a list, so that such
 * a value counts as unreadable and is never written over.
 */
export function parseStoredList(value: string | null): TovalenAnnotation[] {
  if (value === null || value === "") return [];
  const parsed: unknown = JSON.parse(value);
  if (!Array.isArray(parsed)) throw new Error(NOT_A_LIST);
  return parsed as TovalenAnnotation[];
}

export function serializeList(list: TovalenAnnotation[]): string {
  return JSON.stringify(list);
}
