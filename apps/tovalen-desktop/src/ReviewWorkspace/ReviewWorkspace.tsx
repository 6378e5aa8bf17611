// The AI review of the open file: the source that jumps to the issue in focus, the controls
// with the issue list, and the reviewed copy with its change list. It only renders and routes
// events: decisions are the pure history of decisions.ts, the steps those of reviewSteps.ts.
import { useEffect, useReducer, useState } from "react";
import { TovalenPanel } from "tovalen-core";

import type { DiffReport, ReviewIssue } from "../core";
import type { AiSettingsView } from "../host";
import { useServices } from "../services";
import { baseName } from "../shell/baseName";
import type { Opening } from "../shell/opening";
import { columnDivider, columnHeading } from "../workbench/AgentWorkbench";
import { ChangeList } from "../workbench/ChangeList";
import { exportRecords, extension, planApply, reportFileName } from "./applyPlan";
import { acceptedCount, EMPTY_HISTORY, freshStates, history, withAll, withIssue, type Decision, type IssueState } from "./decisions";
import { IssueCard } from "./IssueCard";
import { runApply, runCheck, runExport, type ReviewAnswer, type ReviewSink, type StepGuard } from "./reviewSteps";
import { SettingsDialog } from "./SettingsDialog";
import { useElapsedSeconds } from "./useElapsedSeconds";

const DEFAULT_REQUIREMENT = "检查错别字、病句、标点、格式、数据逻辑、语气和敏感信息";

interface ReviewWorkspaceProps {
  opening: Opening;
  isCurrent: (opening: Opening) => boolean;
  /** Where a step's notice goes when its answer is dropped because another file was opened. */
  onDropped: (notice: string) => void;
}

export function ReviewWorkspace({ opening, isCurrent, onDropped }: ReviewWorkspaceProps) {
  const services = useServices();
  const source = opening.path;
  const [requirement, setRequirement] = useState(DEFAULT_REQUIREMENT);
  const [consent, setConsent] = useState(false);
  const [settings, setSettings] = useState<AiSettingsView | null>(null);
  const [showSettings, setShowSettings] = useState(false);
  const [review, setReview] = useState<ReviewAnswer | null>(null);
  const [decisions, step] = useReducer(history, EMPTY_HISTORY);
  const [focus, setFocus] = useState<{ unitId: string; text: string } | null>(null);
  const [output, setOutput] = useState<string | null>(null);
  const [diff, setDiff] = useState<DiffReport | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const elapsedSecs = useElapsedSeconds(busy);
  const states = decisions.states;
  const issues = review?.issues ?? [];

  useEffect(() => {
    services.aiSettingsGet().then(setSettings, (failure: unknown) => setMessage(String(failure)));
  }, [services]);

  // Another file: its review part starts empty in the very render that shows the new file.
  const [shownOpening, setShownOpening] = useState(opening);
  if (shownOpening !== opening) {
    setShownOpening(opening);
    setReview(null);
    step({ kind: "reset", states: {} });
    setOutput(null);
    setDiff(null);
  }

  const sink: ReviewSink = {
    setBusy,
    setMessage,
    setReview: (answer) => {
      step({ kind: "reset", states: freshStates(answer.issues) });
      setReview(answer);
    },
    setOutput,
    setDiff,
  };
  const guardFor = (started: Opening): StepGuard => ({ stillCurrent: () => isCurrent(started), dropped: onDropped });

  const update = (change: (states: IssueState) => IssueState) => step({ kind: "update", change });
  const setIssue = (issue: ReviewIssue, patch: Partial<Decision>) => update((s) => withIssue(s, issue, patch));

  const check = () => void runCheck(services, { source, requirement, consent }, sink, guardFor(opening));

  const apply = async () => {
    if (!review) return;
    const started = opening;
    const plan = planApply(review.issues, states);
    if (!(await services.confirm(`将采用 ${acceptedCount(states)} 条建议并生成新副本，原文件不会被修改。是否继续？`))) return;
    await runApply(services, started.path, plan, sink, guardFor(started));
  };

  const exportReport = async () => {
    if (!review) return;
    const started = opening;
    const records = exportRecords(review.issues, states);
    const chosen = await services.saveDialog({
      title: "导出审校报告",
      defaultPath: reportFileName(baseName(source)),
      filters: [{ name: "HTML 报告", extensions: ["html"] }],
    });
    if (!chosen) return;
    await runExport(services, { output: chosen, review, records }, sink, guardFor(started));
  };

  const bulk = async (status: "accepted" | "ignored") => {
    const question = status === "accepted" ? `批量采用 ${issues.length} 条建议？标记“需要确认”的项目仍须逐条确认。` : `批量忽略 ${issues.length} 条建议？`;
    if (await services.confirm(question)) update((s) => withAll(s, issues, status));
  };

  const editByHand = async (issue: ReviewIssue, current: string) => {
    const text = await services.prompt("手动修改建议内容", current);
    if (text !== null) setIssue(issue, { suggestion: text, status: "accepted" });
  };

  const count = acceptedCount(states);
  const isPdf = extension(source) === ".pdf";
  const canCheck = !busy && settings?.hasApiKey === true && requirement.trim() !== "";
  const small = "rounded border border-white/15 px-2 py-0.5 disabled:opacity-40";

  return (
    <div data-tovalen-workspace="review" className="grid h-full min-h-0 grid-cols-[minmax(0,1fr)_390px_minmax(0,1fr)]">
      <section className={`flex min-h-0 min-w-0 flex-col ${columnDivider}`}>
        <div className={columnHeading}>原文（只读）</div>
        <div className="min-h-0 flex-1">
          <TovalenPanel key={source} host={services.host} path={source} fileName={baseName(source)} readOnly hideSendButton focusUnitId={focus?.unitId} focusText={focus?.text} />
        </div>
      </section>
      <section className={`flex min-h-0 flex-col gap-2 overflow-auto p-3 text-xs ${columnDivider}`}>
        <div className="flex items-center justify-between">
          <b>AI 审校</b>
          <button type="button" onClick={() => setShowSettings(true)} className={small}>服务设置</button>
        </div>
        <textarea data-tovalen-requirement value={requirement} onChange={(e) => setRequirement(e.target.value)} className="min-h-[6rem] rounded border border-white/15 bg-black/30 p-1.5" />
        <label className="flex items-start gap-1 text-[11px] text-amber-300">
          <input data-tovalen-consent type="checkbox" checked={consent} onChange={(e) => setConsent(e.target.checked)} />
          <span>我明确同意将文档提取出的文本和检查要求发送至 {settings?.provider ?? "云端 AI"}；原始文件、图片及 API 密钥不会作为文档内容发送。</span>
        </label>
        <button type="button" data-tovalen-check disabled={!canCheck} onClick={check} className="w-full rounded bg-red-600 py-2 text-white disabled:opacity-40">
          {busy ? `正在分批处理… ${elapsedSecs} 秒` : "开始真实 AI 检查"}
        </button>
        {settings?.hasApiKey !== true && <div className="text-amber-400">尚未安全保存 API 密钥。</div>}
        <div className="flex flex-wrap gap-1">
          <button type="button" className={small} disabled={decisions.past.length === 0} onClick={() => step({ kind: "undo" })}>撤销</button>
          <button type="button" className={small} disabled={decisions.future.length === 0} onClick={() => step({ kind: "redo" })}>重做</button>
          <button type="button" className={small} onClick={() => review && update(() => freshStates(review.issues))}>恢复检查前</button>
          <button type="button" className={small} disabled={issues.length === 0} onClick={() => void bulk("accepted")}>批量采用</button>
          <button type="button" className={small} disabled={issues.length === 0} onClick={() => void bulk("ignored")}>批量忽略</button>
        </div>
        {message && <div data-tovalen-review-message className="rounded bg-amber-500/10 p-2 text-amber-300">{message}</div>}
        {issues.map((issue) => (
          <IssueCard
            key={issue.id}
            issue={issue}
            state={states[issue.id]}
            onFocus={() => setFocus({ unitId: issue.location.unitId, text: issue.original })}
            onChange={(patch) => setIssue(issue, patch)}
            onEdit={() => void editByHand(issue, states[issue.id]?.suggestion ?? issue.suggestion)}
          />
        ))}
        <button type="button" data-tovalen-apply disabled={busy || count === 0 || isPdf} onClick={() => void apply()} className="w-full rounded bg-green-700 py-2 text-white disabled:opacity-40">
          生成修改副本（{count} 条）
        </button>
        {isPdf && <div className="text-gray-500">PDF 本阶段只检查、定位并导出批注报告，不直接改写。</div>}
        <button type="button" data-tovalen-export disabled={!review} onClick={() => void exportReport()} className="w-full rounded border border-white/15 py-2 disabled:opacity-40">
          导出检查报告与记录
        </button>
      </section>
      <section className="flex min-h-0 min-w-0 flex-col">
        <div className={columnHeading}>修改后副本 / 对比</div>
        {diff && <ChangeList changes={diff.changes} limit={100} className="border-b border-white/10 px-3 text-[11px]" />}
        <div className="min-h-0 flex-1">
          {output ? (
            <TovalenPanel key={output} host={services.host} path={output} fileName={baseName(output)} readOnly hideSendButton />
          ) : (
            <div className="flex h-full items-center justify-center text-xs text-gray-500">采用建议后生成的新副本会显示在这里。</div>
          )}
        </div>
      </section>
      {showSettings && (
        <SettingsDialog
          initial={settings}
          onClose={() => setShowSettings(false)}
          onSaved={(view) => {
            setSettings(view);
            setShowSettings(false);
            if (view.notice) setMessage(view.notice);
          }}
        />
      )}
    </div>
  );
}
