// End in the Word column goes to the document's end. The column's pieces off screen are counted
// at an estimated or last height until they are laid out (content-visibility), so the end a
// plain jump reaches lays out the pieces there, the column grows or shrinks, and the jump stops
// short of the end. Here the jump follows the end, frame by frame, until the column's height has
// held for a few frames with its end in view.
import { useEffect } from "react";

/** Frames the column's height must hold, the end in view, before the jump is done. */
const SETTLED_FRAMES = 3;
/** Frames a jump follows the end at most (about two seconds). */
const MOST_FRAMES = 120;

/** End (or Ctrl+End) in `scroller` scrolls to its end and keeps it there while the end's layout settles. */
export function useEndReachesEnd(scroller: HTMLElement | null): void {
  useEffect(() => {
    if (scroller === null) return undefined;
    let frame = 0;
    const stop = () => cancelAnimationFrame(frame);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "End" || event.shiftKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      stop();
      let height = -1;
      let settled = 0;
      let frames = 0;
      const follow = () => {
        const end = scroller.scrollHeight - scroller.clientHeight;
        settled = scroller.scrollHeight === height && scroller.scrollTop >= end - 1 ? settled + 1 : 0;
        height = scroller.scrollHeight;
        scroller.scrollTop = end;
        if (settled < SETTLED_FRAMES && ++frames < MOST_FRAMES) frame = requestAnimationFrame(follow);
      };
      follow();
    };
    // The user scrolling or pressing another key ends the following.
    const onOther = (event: Event) => {
      if (!(event instanceof KeyboardEvent && event.key === "End")) stop();
    };
    scroller.addEventListener("keydown", onKey);
    for (const name of ["wheel", "pointerdown", "keydown"]) scroller.addEventListener(name, onOther);
    return () => {
      stop();
      scroller.removeEventListener("keydown", onKey);
      for (const name of ["wheel", "pointerdown", "keydown"]) scroller.removeEventListener(name, onOther);
    };
  }, [scroller]);
}
