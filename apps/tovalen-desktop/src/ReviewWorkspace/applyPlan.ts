// What an apply step and an export send, built from the review and the decisions before any
// call is made.
import type { ReviewIssue } from "../core";
import type { IssueState } from "./decisions";

/** From the last "." to the end, lower-cased, dot included; "" without a dot. */
export function extension(path: string): string {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? "" : path.slice(dot).toLowerCase();
}

/** The reviewed copy's proposed path: "-reviewed" before the extension, which is lower-cased. */
export function reviewedCopyPath(source: string): string {
  const ext = extension(source);
  return `${source.slice(0, source.length - ext.length)}-reviewed${ext}`;
}

export type ApplyPlan =
  | { refusal: string }
  | { issues: ReviewIssue[]; acceptedIds: string[]; confirmedIds: string[] };

export function planApply(issues: readonly ReviewIssue[], states: IssueState): ApplyPlan {
  const accepted = issues.filter((i) => states[i.id]?.status === "accepted");
  if (accepted.length === 0) return { refusal: "请先采用至少一条建议。" };
  const unconfirmed = accepted.filter((i) => i.requiresConfirmation && !states[i.id]?.confirmed).length;
  if (unconfirmed > 0) return { refusal: `还有 ${unconfirmed} 条“需要确认”的建议未单独确认，不能执行。` };
  return {
    issues: issues.map((i) => ({ ...i, suggestion: states[i.id]?.suggestion ?? i.suggestion })),
    acceptedIds: accepted.map((i) => i.id),
    confirmedIds: accepted.filter((i) => states[i.id]?.confirmed).map((i) => i.id),
  };
}

export interface ExportRecord {
  issueId: string;
  status: string;
  original: string;
  suggestion: string;
}

export function exportRecords(issues: readonly ReviewIssue[], states: IssueState): ExportRecord[] {
  return issues.map((i) => ({
    issueId: i.id,
    status: states[i.id]?.status ?? "pending",
    original: i.original,
    suggestion: states[i.id]?.suggestion ?? i.suggestion,
  }));
}

/** The save dialog's default name: the whole file name, extension included, then "-审校报告.html". */
export function reportFileName(fileName: string): string {
  return `${fileName}-审校报告.html`;
}
