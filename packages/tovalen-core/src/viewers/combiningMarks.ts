// Combining marks capped for display. One character followed by hundreds of thousands of marks
// is a single grapheme cluster: the web view shapes and lays it out as one unbreakable piece,
// which held the page's thread 5–7 s at a time. The viewer shows at most MAX_MARKS marks on a
// character (no script stacks more) and says how many it left out; the snapshot keeps them all.

/** Combining marks shown on one character at most. */
export const MAX_MARKS = 16;

// A run of more than MAX_MARKS marks: the first MAX_MARKS are kept. A shorter run fails within
// MAX_MARKS steps, so the walk stays linear in the text.
const LONG_RUN = new RegExp(`(\\p{M}{${MAX_MARKS}})\\p{M}+`, "gu");

/** `text` with each run of marks cut to MAX_MARKS, and a note of the marks left out; the text itself when none is. */
export function capCombiningMarks(text: string): string {
  let omitted = 0;
  const capped = text.replace(LONG_RUN, (run: string, kept: string) => {
    omitted += [...run].length - MAX_MARKS;
    return kept;
  });
  return omitted === 0 ? text : `${capped}\n\n…（每个字符最多显示 ${MAX_MARKS} 个组合符号，已省略 ${omitted} 个）`;
}
