import { useEffect, useState } from "react";

/**
 * Whole seconds since `busy` last became true, counted once a second; 0 while not busy. The
 * count belongs to the busy period it was made in: the render that starts a period already
 * says 0, instead of the previous period's last count until the timer's effect has run.
 */
export function useElapsedSeconds(busy: boolean): number {
  const [count, setCount] = useState({ busy, seconds: 0 });
  if (count.busy !== busy) setCount({ busy, seconds: 0 });
  useEffect(() => {
    if (!busy) return;
    const began = Date.now();
    const timer = setInterval(() => setCount({ busy: true, seconds: Math.floor((Date.now() - began) / 1000) }), 1000);
    return () => clearInterval(timer);
  }, [busy]);
  return count.busy === busy ? count.seconds : 0;
}
