// One opening of a file. Every step that can outlast it captures the opening it was started
// for and applies its answer only while that opening is still the current one: a new opening,
// even of the same path, makes every older answer stale.
export interface Opening {
  readonly path: string;
  readonly seq: number;
}

export interface OpeningTracker {
  open(path: string): Opening;
  current(): Opening | null;
  isCurrent(opening: Opening | null): boolean;
}

export function createOpeningTracker(): OpeningTracker {
  let current: Opening | null = null;
  let seq = 0;
  return {
    open: (path) => (current = { path, seq: ++seq }),
    current: () => current,
    isCurrent: (opening) => opening !== null && opening === current,
  };
}
