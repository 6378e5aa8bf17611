// One issue of the review: what it says, where, and the buttons that decide it. A click
// anywhere but on the buttons puts the issue in focus.
import type { ReviewIssue } from "../core";
import type { Decision } from "./decisions";
import { confidenceText, locationText } from "./issueText";

interface IssueCardProps {
  issue: ReviewIssue;
  state: Decision | undefined;
  onFocus: () => void;
  onChange: (patch: Partial<Decision>) => void;
  onEdit: () => void;
}

export function IssueCard({ issue, state, onFocus, onChange, onEdit }: IssueCardProps) {
  const button = "rounded border border-white/15 px-2 py-0.5 hover:bg-white/10";
  const stop = (action: () => void) => (e: React.MouseEvent) => {
    e.stopPropagation();
    action();
  };
  return (
    <div data-issue-id={issue.id} onClick={onFocus} className="cursor-pointer rounded border border-white/10 p-2">
      <div className="flex justify-between gap-2">
        <b>
          {issue.issueType} · {issue.severity}
        </b>
        {issue.requiresConfirmation ? <span className="text-amber-400">需要确认</span> : <span className="text-green-400">{confidenceText(issue.confidence)}</span>}
      </div>
      <div className="text-gray-500">{locationText(issue)}</div>
      <div className="text-red-400 line-through">{issue.original}</div>
      <div className="text-green-400">{state?.suggestion ?? issue.suggestion}</div>
      <div className="text-gray-500">{issue.reason}</div>
      {issue.requiresConfirmation && (
        <label className="mt-1 flex items-center gap-1 text-amber-300">
          <input data-confirm-issue type="checkbox" checked={state?.confirmed ?? false} onChange={(e) => onChange({ confirmed: e.target.checked })} />
          我已核对并确认此项
        </label>
      )}
      <div className="mt-1 flex items-center gap-1">
        <button type="button" className={`${button} text-green-400`} onClick={stop(() => onChange({ status: "accepted" }))}>采用</button>
        <button type="button" className={button} onClick={stop(() => onChange({ status: "ignored" }))}>忽略</button>
        <button type="button" className={button} onClick={stop(onEdit)}>手动修改</button>
        <button type="button" className={button} onClick={stop(() => onChange({ status: "pending", suggestion: issue.suggestion, confirmed: false }))}>恢复原文</button>
        <span data-issue-status className="ml-auto text-gray-500">{state?.status ?? "pending"}</span>
      </div>
    </div>
  );
}
