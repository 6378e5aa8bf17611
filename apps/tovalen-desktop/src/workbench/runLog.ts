// The texts of the run log: the summary line and the body of one agent run's report.
import type { DispatchReport } from "../core";

export function runVerdict(report: DispatchReport): string {
  return report.outputExists ? "✅ 产物已生成" : "❌ 没生成产物";
}

export function runFigures(report: DispatchReport): string {
  const figures = `退出码 ${report.exitCode ?? "?"} · ${report.durationMs ?? 0} ms`;
  return report.timedOut ? `${figures} · 已超时被终止` : figures;
}

/** The command actually run, then the standard error tail, else the standard output tail. */
export function runLogBody(report: DispatchReport): string {
  const tail = report.stderrTail || report.stdoutTail || "（没有输出）";
  return `$ ${report.command.join(" ")}\n${tail}`;
}
