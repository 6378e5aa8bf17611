// A large JSON answer taken apart into pieces that each cost the page little to receive, and put
// back together. The answer's long lists (at its top and one level down, where a snapshot keeps
// its units) leave the answer as empty lists and follow it in slices of a bounded size, each a
// message of its own: the page's thread takes one slice per task and answers in between.

/** Items of one slice at most. */
export const SLICE_ITEMS = 1000;
/** Characters of the text of one slice's items at most (an item longer than that goes alone). */
export const SLICE_CHARS = 1 << 20;
/** A list with at least this many items is sent in slices. */
export const LONG_LIST = 2 * SLICE_ITEMS;

/** Where a long list sits: a key of the answer, and a key of that key's object when it is one level down. */
export type ListPath = [string] | [string, string];

export type Piece =
  | { kind: "head"; value: unknown; lists: ListPath[] }
  | { kind: "slice"; list: number; items: unknown[] };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The characters of an item's text, by its strings and those of its direct fields. */
function itemChars(item: unknown): number {
  if (typeof item === "string") return item.length;
  if (!isRecord(item)) return 1;
  let chars = 0;
  for (const key in item) {
    const field = item[key];
    chars += typeof field === "string" ? field.length : 1;
  }
  return chars;
}

/**
 * The answer's pieces: its head first (long lists emptied), then the slices of each list in order.
 * The answer's long lists are emptied as their slices are given out (their places left
 * undefined), so that a large answer given out piece by piece is not held twice over.
 */
export function* pieces(answer: unknown): Generator<Piece> {
  if (!isRecord(answer)) {
    yield { kind: "head", value: answer, lists: [] };
    return;
  }
  const found: { path: ListPath; items: unknown[] }[] = [];
  const head: Record<string, unknown> = { ...answer };
  for (const key of Object.keys(head)) {
    const field = head[key];
    if (Array.isArray(field) && field.length >= LONG_LIST) {
      found.push({ path: [key], items: field });
      head[key] = [];
    } else if (isRecord(field)) {
      let copy: Record<string, unknown> | null = null;
      for (const inner of Object.keys(field)) {
        const list = field[inner];
        if (!Array.isArray(list) || list.length < LONG_LIST) continue;
        copy ??= { ...field };
        found.push({ path: [key, inner], items: list });
        copy[inner] = [];
      }
      if (copy !== null) head[key] = copy;
    }
  }
  yield { kind: "head", value: head, lists: found.map((f) => f.path) };
  for (const [list, { items }] of found.entries()) {
    let start = 0;
    while (start < items.length) {
      let end = start;
      let chars = 0;
      while (end < items.length && end - start < SLICE_ITEMS && (end === start || chars + itemChars(items[end]) <= SLICE_CHARS)) {
        chars += itemChars(items[end]);
        end++;
      }
      const slice = items.slice(start, end);
      // The answer's list no longer holds what the slice took: once the slice has gone, its
      // items are held nowhere here.
      items.fill(undefined, start, end);
      yield { kind: "slice", list, items: slice };
      start = end;
    }
  }
}

/** Puts an answer back together from its pieces, in the order `pieces` gave them. */
export class Assembly {
  private value: unknown = undefined;
  private lists: unknown[][] = [];

  add(piece: Piece): void {
    if (piece.kind === "head") {
      this.value = piece.value;
      this.lists = piece.lists.map((path) => {
        let holder = this.value as Record<string, unknown>;
        if (path.length === 2) holder = holder[path[0]] as Record<string, unknown>;
        return holder[path[path.length - 1]!] as unknown[];
      });
    } else {
      const list = this.lists[piece.list]!;
      for (const item of piece.items) list.push(item);
    }
  }

  get answer(): unknown {
    return this.value;
  }
}
