// The client width and height of an element, measured when it is shown and at every change of
// its size. A measurement equal to the one held changes nothing, so no render follows it.
import { useCallback, useEffect, useState } from "react";

import type { RenderSize } from "../document-model";

export function useElementSize<E extends HTMLElement>(): [(element: E | null) => void, RenderSize | undefined] {
  const [element, setElement] = useState<E | null>(null);
  const [size, setSize] = useState<RenderSize | undefined>(undefined);
  useEffect(() => {
    if (element === null) return undefined;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      setSize((held) => (held && held.width === next.width && held.height === next.height ? held : next));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return [useCallback((e: E | null) => setElement(e), []), size];
}
