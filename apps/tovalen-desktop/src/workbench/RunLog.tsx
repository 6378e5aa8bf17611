// The collapsible log of one agent run: opened when the agent wrote nothing.
import type { DispatchReport } from "../core";
import { runFigures, runLogBody, runVerdict } from "./runLog";

export function RunLog({ report }: { report: DispatchReport }) {
  return (
    <details data-tovalen-run-log open={!report.outputExists} className="rounded border border-white/10">
      <summary className="cursor-pointer px-2 py-1">
        {runVerdict(report)} <span className="text-gray-500">{runFigures(report)}</span>
      </summary>
      <pre className="max-h-[14rem] overflow-auto whitespace-pre-wrap break-all border-t border-white/10 p-2 font-mono text-[11px] text-gray-300">
        {runLogBody(report)}
      </pre>
    </details>
  );
}
