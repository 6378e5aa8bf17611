// The stored form of a document's annotations: the compact JSON text of the whole list.
import type { BBox, Point, TovalenAnnotation, TovalenAnnotationKind } from "../document-model";
import { failureText } from "../failureText";

export const NOT_A_LIST = "存储的标注不是列表";
export const NOT_JSON = "不是有效的 JSON";

/** A stored list as read: the well-formed marks in their order, and how many records were not. */
export interface StoredList {
  list: TovalenAnnotation[];
  leftOut: number;
}

const KINDS: ReadonlySet<TovalenAnnotationKind> = new Set(["rect", "arrow", "freehand", "note"]);

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields => typeof value === "object" && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

const isPoint = (value: unknown): value is Point => isObject(value) && isNumber(value.x) && isNumber(value.y);

const isBBox = (value: unknown): value is BBox =>
  isObject(value) && isNumber(value.x) && isNumber(value.y) && isNumber(value.width) && isNumber(value.height);

/**
 * A record the panel can show, export and write back: the fields the annotation layer makes, of
 * their types (a box of four finite numbers, a list of points of two). Fields it does not know
 * are kept as they are.
 */
export function isWellFormedMark(value: unknown): value is TovalenAnnotation {
  if (!isObject(value)) return false;
  const { id, kind, unitId, note, createdAt, bbox, points } = value;
  return (
    typeof id === "string" &&
    typeof kind === "string" &&
    KINDS.has(kind as TovalenAnnotationKind) &&
    typeof unitId === "string" &&
    typeof note === "string" &&
    isNumber(createdAt) &&
    (bbox === undefined || isBBox(bbox)) &&
    (points === undefined || (Array.isArray(points) && points.every(isPoint)))
  );
}

/**
 * The list a stored value holds: none or the empty text is the empty list; a record that is not a
 * well-formed mark (a hand edit, a merge, another version's record) is left out and counted.
 * Throws for a text that is not JSON, and for JSON that is not a list, so that such a value
 * counts as unreadable and is never written over.
 */
export function parseStoredList(value: string | null): StoredList {
  if (value === null || value === "") return { list: [], leftOut: 0 };
  const parsed: unknown = JSON.parse(value);
  if (!Array.isArray(parsed)) throw new Error(NOT_A_LIST);
  const list = parsed.filter(isWellFormedMark);
  return { list, leftOut: parsed.length - list.length };
}

export function serializeList(list: TovalenAnnotation[]): string {
  return JSON.stringify(list);
}

/** The key a damaged stored value is kept under: `key` + ".corrupt-" + the UTC time as YYYYMMDDTHHMMSSZ. */
export function asideKey(key: string, at: Date): string {
  return `${key}.corrupt-${at.toISOString().replace(/[-:]/g, "").replace(/\.\d+Z$/, "Z")}`;
}

/** What the user is told, once, when a document's stored marks held records that were left out. */
export function leftOutNotice(leftOut: number, aside: string): string {
  return `本文档存储的标注中有 ${leftOut} 条记录已损坏，未能载入；其余标注照常可用，原记录已保留在标注存储的 ${aside} 项下`;
}

/** Why parseStoredList refused a stored value, in the user's words (the parser's own are English). */
export function damageText(failure: unknown): string {
  return failure instanceof SyntaxError ? NOT_JSON : failureText(failure);
}

/** What the user is told, once, when a document's stored marks could not be read at all and were kept aside. */
export function damagedNotice(reason: string, aside: string): string {
  return `本文档存储的标注无法读取（${reason}），原内容已保留在标注存储的 ${aside} 项下；新的标注照常保存`;
}
