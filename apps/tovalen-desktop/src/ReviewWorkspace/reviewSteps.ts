// The review workspace's three steps as sequences of host calls. Each is started for one
// opening of a file; once another file is open its answers are dropped (a check's review, an
// apply step's copy and comparison, an export's outcome), the host still finishes the step and
// a file it wrote stays on disk, and the notice says so in the window's message bar.
import { ACTION, errorText, type Call, type DiffReport, type Envelope, type ReviewApplyResult, type ReviewIssue, type ReviewResult } from "../core";
import type { ApplyPlan } from "./applyPlan";
import { reviewedCopyPath } from "./applyPlan";
import { checkDoneText } from "./issueText";

export const CONSENT_NEEDED = "请先确认同意将本次检查要求和文档文本发送到所配置的云端服务。图片和原始文件不会上传。";

export type ReviewAnswer = Envelope<ReviewResult> & { ok: true };

export interface ReviewServices {
  call: Call;
  nextAvailableOutput: (path: string) => Promise<string>;
}

export interface ReviewSink {
  setBusy(busy: boolean): void;
  setMessage(message: string | null): void;
  setReview(review: ReviewAnswer): void;
  setOutput(path: string | null): void;
  setDiff(diff: DiffReport | null): void;
}

export interface StepGuard {
  stillCurrent: () => boolean;
  dropped: (notice: string) => void;
}

/** Review failures: a rejected host call as its message, an error object as "Name: message". */
export function stepFailureText(failure: unknown): string {
  return String(failure);
}

export const DROPPED_CHECK = "另一个文件已打开：上一个文件的 AI 检查结果已丢弃。";
export const droppedCopy = (path: string) => `另一个文件已打开：上一个文件的修改副本 ${path} 已写出，留在磁盘上，不再显示。`;
export const DROPPED_APPLY = "另一个文件已打开：上一个文件的生成副本结果已丢弃。";
export const droppedExport = (outcome: string) => `另一个文件已打开：上一个文件的${outcome}`;

export async function runCheck(
  services: ReviewServices,
  request: { source: string; requirement: string; consent: boolean },
  sink: ReviewSink,
  guard: StepGuard,
): Promise<void> {
  if (!request.consent) {
    sink.setMessage(CONSENT_NEEDED);
    return;
  }
  sink.setBusy(true);
  sink.setMessage(null);
  sink.setOutput(null);
  sink.setDiff(null);
  try {
    const answer = await services.call<ReviewResult>(ACTION.reviewCheck, {
      path: request.source,
      requirement: request.requirement,
      consentToCloud: true,
    });
    if (!guard.stillCurrent()) return guard.dropped(DROPPED_CHECK);
    if (!answer.ok) {
      sink.setMessage(errorText(answer) ?? null);
      return;
    }
    sink.setReview(answer);
    sink.setMessage(checkDoneText(answer.batchCount, answer.durationMs, answer.issues.length));
  } catch (failure) {
    if (!guard.stillCurrent()) return guard.dropped(DROPPED_CHECK);
    sink.setMessage(`网络或服务调用失败：${stepFailureText(failure)}`);
  } finally {
    sink.setBusy(false);
  }
}

/** Runs after the user agreed; `plan` was built from the decisions when the step started. */
export async function runApply(
  services: ReviewServices,
  source: string,
  plan: ApplyPlan,
  sink: ReviewSink,
  guard: StepGuard,
): Promise<void> {
  if ("refusal" in plan) {
    sink.setMessage(plan.refusal);
    return;
  }
  let target: string;
  try {
    target = await services.nextAvailableOutput(reviewedCopyPath(source));
  } catch (failure) {
    if (!guard.stillCurrent()) return guard.dropped(DROPPED_APPLY);
    sink.setMessage(`导出失败：${stepFailureText(failure)}`);
    return;
  }
  if (!guard.stillCurrent()) return guard.dropped(DROPPED_APPLY);
  sink.setBusy(true);
  let written: string | null = null;
  try {
    const answer = await services.call<ReviewApplyResult>(ACTION.reviewApply, { input: source, output: target, ...plan });
    if (answer.ok) written = answer.output.path;
    if (!guard.stillCurrent()) return guard.dropped(written ? droppedCopy(written) : DROPPED_APPLY);
    if (!answer.ok) {
      sink.setMessage(errorText(answer) ?? null);
      return;
    }
    sink.setOutput(answer.output.path);
    const diff: Envelope<DiffReport> = await services.call<DiffReport>(ACTION.diff, { before: source, after: answer.output.path });
    if (!guard.stillCurrent()) return guard.dropped(droppedCopy(answer.output.path));
    sink.setDiff(diff.ok ? diff : null);
    sink.setMessage(`已生成新文件：${answer.output.path}。原文件未改变。`);
  } catch (failure) {
    if (!guard.stillCurrent()) return guard.dropped(written ? droppedCopy(written) : DROPPED_APPLY);
    sink.setMessage(`导出失败：${stepFailureText(failure)}`);
  } finally {
    sink.setBusy(false);
  }
}

export async function runExport(
  services: ReviewServices,
  request: { output: string; review: ReviewAnswer; records: unknown[] },
  sink: Pick<ReviewSink, "setMessage">,
  guard: StepGuard,
): Promise<void> {
  const answer = await services.call(ACTION.reviewExport, {
    output: request.output,
    format: "html",
    review: request.review,
    records: request.records,
  });
  const outcome = answer.ok ? `报告已导出：${request.output}` : (errorText(answer) ?? "");
  if (!guard.stillCurrent()) return guard.dropped(droppedExport(answer.ok ? `检查报告已导出：${request.output}` : `报告导出失败：${outcome}`));
  sink.setMessage(outcome);
}

export type { ReviewIssue };
