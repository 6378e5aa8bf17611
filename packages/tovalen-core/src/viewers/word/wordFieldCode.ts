// Field instructions with their runs of white space bounded, once a part has been read into the
// converter's element tree. The converter looks for a check box field in a field's instruction
// with a pattern that starts with white space and has no anchor: on a run of n spaces it tries
// each space as a start, each time to the run's end, some n²/2 steps in one call of the script
// engine, which ending the worker does not interrupt (80,000 spaces: 50 s). No instruction needs
// a run of white space anywhere near RUN_MOST characters; a longer run, counted across the
// instruction's pieces as the converter joins them, keeps its first RUN_MOST.

/** The converter's element tree, as far as this step reads it. */
interface Node {
  type: string;
  name?: string;
  value?: string;
  children?: Node[];
}

export const RUN_MOST = 256;

const SPACE = /\s/;

/** Cuts every run of white space in the instrText elements of `root`, in place, to RUN_MOST. */
export function boundFieldCodes<T extends Node>(root: T): T {
  // The reader answers a part it cannot parse with an error in place of the tree.
  if (!Array.isArray(root.children)) return root;
  // White space at the end of the instructions read so far.
  let run = 0;
  const bound = (text: string): string => {
    const kept: string[] = [];
    for (const character of text) {
      if (!SPACE.test(character)) run = 0;
      else if (++run > RUN_MOST) continue;
      kept.push(character);
    }
    return kept.join("");
  };
  // Depth first, in document order, so that pieces of one instruction are met one after another.
  const pending: Node[] = [root];
  for (let node = pending.pop(); node !== undefined; node = pending.pop()) {
    if (node.type === "element" && node.name === "w:instrText") {
      for (const child of node.children ?? []) if (child.type === "text" && child.value !== undefined) child.value = bound(child.value);
      continue;
    }
    const children = node.children ?? [];
    for (let i = children.length - 1; i >= 0; i--) pending.push(children[i]!);
  }
  return root;
}
