// Where a scrolling element stands along one axis: its scroll offset and its client size, kept
// up to date as it scrolls and as it is resized, for lists that draw only what is in view.
import { useCallback, useLayoutEffect, useState } from "react";

export interface ScrollView {
  /** scrollLeft or scrollTop. */
  offset: number;
  /** clientWidth or clientHeight; 0 while the element is not laid out. */
  size: number;
}

export function useScrollView<E extends HTMLElement>(axis: "x" | "y"): [(element: E | null) => void, E | null, ScrollView] {
  const [element, setElement] = useState<E | null>(null);
  const [view, setView] = useState<ScrollView>({ offset: 0, size: 0 });
  useLayoutEffect(() => {
    if (element === null) return undefined;
    const update = () => {
      const offset = axis === "x" ? element.scrollLeft : element.scrollTop;
      const size = axis === "x" ? element.clientWidth : element.clientHeight;
      setView((held) => (held.offset === offset && held.size === size ? held : { offset, size }));
    };
    update();
    element.addEventListener("scroll", update, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", update);
      observer?.disconnect();
    };
  }, [element, axis]);
  return [useCallback((e: E | null) => setElement(e), []), element, view];
}
