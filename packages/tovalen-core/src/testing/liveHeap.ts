// The heap's live bytes, for tests that bound what a reader holds: Node (the runner of the page's
// tests) collects everything unreachable first. The page's code is typed without Node's modules,
// so they are named here as far as this uses them.
const node = (name: string) => `node:${name}`;
const { setFlagsFromString } = (await import(/* @vite-ignore */ node("v8"))) as { setFlagsFromString(flags: string): void };
const { runInNewContext } = (await import(/* @vite-ignore */ node("vm"))) as { runInNewContext(code: string): unknown };
const { process } = globalThis as unknown as { process: { memoryUsage(): { heapUsed: number } } };

setFlagsFromString("--expose-gc");
/** One full collection: whatever is unreachable is gone afterwards (a WeakRef to it is empty). */
export const collectGarbage = runInNewContext("gc") as () => void;

/** Bytes of the heap still reachable after two full collections. */
export function liveHeapBytes(): number {
  collectGarbage();
  collectGarbage();
  return process.memoryUsage().heapUsed;
}
