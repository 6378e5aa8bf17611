// The scrolling area of the model and drawing views around their fixed 800 × 600 box. Auto
// margins centre the box while it fits and leave it at the top-left edge when the column is
// narrower or lower than the box, so every part of it can be scrolled to: centring the flex
// content instead would push what does not fit past the left and top edges, out of reach.
import type { ComponentProps } from "react";

import { CANVAS_H, CANVAS_W } from "./drawDxf";

export function FixedViewArea({ children, ...box }: ComponentProps<"div">) {
  return (
    <div className="flex min-h-0 flex-1 overflow-auto bg-black/20 p-4">
      <div {...box} className="relative m-auto shrink-0" style={{ width: CANVAS_W, height: CANVAS_H }}>
        {children}
      </div>
    </div>
  );
}
