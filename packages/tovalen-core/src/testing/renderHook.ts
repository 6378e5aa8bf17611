// Test support (jsdom): a hook rendered in a bare React root, its latest result at hand.
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface RenderedHook<P, R> {
  readonly current: R;
  rerender: (props: P) => void;
  unmount: () => void;
}

export function renderHook<P, R>(hook: (props: P) => R, props: P): RenderedHook<P, R> {
  let current: R | undefined;
  function Probe({ hookProps }: { hookProps: P }) {
    current = hook(hookProps);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  act(() => root.render(createElement(Probe, { hookProps: props })));
  return {
    get current() {
      return current as R;
    },
    rerender: (next) => act(() => root.render(createElement(Probe, { hookProps: next }))),
    unmount: () => act(() => root.unmount()),
  };
}

/** Lets every settled promise's callbacks run, inside act so that React applies their updates. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

/** A promise whose outcome the test decides, and when. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
