// @vitest-environment jsdom
// The busy label's seconds across two steps: every committed frame of a step counts from that
// step's own start, the first one included.
import { act, useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { useElapsedSeconds } from "./useElapsedSeconds";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function mountLabel() {
  const frames: string[] = [];
  function Label({ busy }: { busy: boolean }) {
    const seconds = useElapsedSeconds(busy);
    const text = busy ? `${seconds} 秒` : "idle";
    // Layout effects run after each commit and before the browser paints it.
    useLayoutEffect(() => {
      frames.push(text);
    });
    return text;
  }
  const root = createRoot(document.createElement("div"));
  return {
    frames,
    busy: (busy: boolean) => act(() => root.render(<Label busy={busy} />)),
    wait: (ms: number) => act(() => vi.advanceTimersByTime(ms)),
    unmount: () => act(() => root.unmount()),
  };
}

it("starts each busy step at 0 seconds from its first committed frame", () => {
  const label = mountLabel();
  label.busy(false);
  label.busy(true);
  label.wait(2500);
  expect(label.frames.at(-1)).toBe("2 秒");
  label.busy(false);
  label.frames.length = 0;
  label.busy(true);
  expect(label.frames[0]).toBe("0 秒");
  expect(new Set(label.frames)).toEqual(new Set(["0 秒"]));
  label.wait(1000);
  expect(label.frames.at(-1)).toBe("1 秒");
  label.unmount();
});

it("counts whole seconds from the step's start and stops with it", () => {
  const label = mountLabel();
  label.busy(true);
  label.wait(999);
  expect(label.frames.at(-1)).toBe("0 秒");
  label.wait(3001);
  expect(label.frames.at(-1)).toBe("4 秒");
  label.busy(false);
  const idle = label.frames.length;
  label.wait(5000);
  expect(label.frames.slice(idle - 1)).toEqual(["idle"]);
  label.unmount();
});
