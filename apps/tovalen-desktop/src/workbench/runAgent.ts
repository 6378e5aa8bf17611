// One agent run as a sequence of host calls. Every answer is applied only while the file it
// was started for is still open; once another file is opened the rest of the answers are
// dropped (the run itself still ends in the host, and a file it wrote stays on disk) and the
// message bar says so.
import { ACTION, errorText, type Call, type DiffReport, type DispatchReport, type Envelope } from "../core";
import { failureText } from "../shell/failureText";
import type { DispatchParams } from "./payload";

export const NO_OUTPUT = "agent 跑完了但没写出产物，看下面的运行日志。";

export interface RunServices {
  call: Call;
  nextAvailableOutput: (path: string) => Promise<string>;
}

/** Where a run's answers go; every setter is called only while the run's file is open. */
export interface RunSink {
  setReport(report: Envelope<DispatchReport> | null): void;
  setDiff(diff: Envelope<DiffReport> | null): void;
  setOutput(path: string): void;
  setMessage(message: string | null): void;
  outputAnswered(): void;
}

export function droppedRunNotice(output: string | null): string {
  return output
    ? `另一个文件已打开：上一次派发的结果不再显示，它写出的 ${output} 留在磁盘上。`
    : "另一个文件已打开：上一次派发的结果不再显示。";
}

/**
 * Runs agent.dispatch with `params` and then, when the agent wrote its file, compares it with
 * the source and proposes the next free output path. `stillCurrent` tells whether the file of
 * the run is still the open one; `dropped` receives the notice once answers start being dropped.
 */
export async function runAgent(
  services: RunServices,
  params: DispatchParams,
  sink: RunSink,
  stillCurrent: () => boolean,
  dropped: (notice: string) => void,
): Promise<void> {
  let written: string | null = null;
  const current = () => {
    if (stillCurrent()) return true;
    dropped(droppedRunNotice(written));
    return false;
  };
  try {
    const answer = await services.call<DispatchReport>(ACTION.agentDispatch, params);
    if (answer.ok && answer.outputExists) written = answer.output;
    if (!current()) return;
    if (!answer.ok) {
      sink.setMessage(errorText(answer) ?? null);
      return;
    }
    sink.setReport(answer);
    sink.outputAnswered();
    if (!answer.outputExists) {
      sink.setDiff(null);
      sink.setMessage(NO_OUTPUT);
      return;
    }
    const diff = await services.call<DiffReport>(ACTION.diff, { before: params.source, after: answer.output });
    if (!current()) return;
    if (diff.ok) {
      sink.setDiff(diff);
    } else {
      sink.setDiff(null);
      sink.setMessage(errorText(diff) ?? null);
    }
    let next: string;
    try {
      next = await services.nextAvailableOutput(answer.output);
    } catch (failure) {
      if (!current()) return;
      sink.setOutput(answer.output);
      sink.setMessage(`产物已生成，但下一版路径生成失败：${failureText(failure)}`);
      return;
    }
    if (!current()) return;
    sink.setOutput(next);
  } catch (failure) {
    if (!current()) return;
    sink.setMessage(`派发失败：${failureText(failure)}`);
  }
}
