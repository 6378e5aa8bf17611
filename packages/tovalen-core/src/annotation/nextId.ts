// Annotation ids: "a", the time in milliseconds and a counter, both in base 36. The counter is
// shared by every overlay of the page, so two marks made in one millisecond still differ.
let counter = 0;

export function nextId(now: number = Date.now()): string {
  counter += 1;
  return `a${now.toString(36)}${counter.toString(36)}`;
}
