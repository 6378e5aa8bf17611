// The page as mounted: the window's root inside the page's last boundary. When the root itself
// throws, the failure line offers to start the page's parts afresh; that start opens no file by
// itself. A notice the window layer left for this page (the page before it was stopped) is the
// message bar's first text, and the start-up file is then not opened again either.
import { useState } from "react";

import App from "../App";
import { PageBoundary } from "./PageBoundary";

export const START_AGAIN = "重新开始";

export function PageRoot({ notice }: { notice?: string }) {
  const [round, setRound] = useState(0);
  const first = round === 0;
  return (
    <PageBoundary
      resetKey={round}
      action={
        <button type="button" className="rounded border border-current px-3 py-1.5 hover:bg-white/10" onClick={() => setRound((r) => r + 1)}>
          {START_AGAIN}
        </button>
      }
    >
      <App key={round} openStartupFile={first && notice === undefined} {...(first && notice !== undefined ? { notice } : {})} />
    </PageBoundary>
  );
}
