// The agent workbench's three columns: the source with its mark-up, the run controls, and the
// file the agent wrote with its comparison. Its state belongs to App; this only renders it.
import type { TovalenAnnotation, TovalenDocument } from "tovalen-core";
import { TovalenPanel } from "tovalen-core";

import type { AgentInfo, DiffReport, DispatchReport } from "../core";
import { useServices } from "../services";
import { baseName } from "../shell/baseName";
import { ChangeList } from "./ChangeList";
import { payloadAnnotations } from "./payload";
import { RunLog } from "./RunLog";

export interface AgentWorkbenchProps {
  source: string | null;
  agents: AgentInfo[];
  agentId: string;
  onAgent: (id: string) => void;
  instruction: string;
  onInstruction: (text: string) => void;
  annotations: TovalenAnnotation[];
  onAnnotations: (annotations: TovalenAnnotation[], doc: TovalenDocument | undefined) => void;
  output: string;
  onOutput: (path: string) => void;
  running: boolean;
  canDispatch: boolean;
  agentLabel: string | undefined;
  onDispatch: () => void;
  report: DispatchReport | null;
  diff: DiffReport | null;
  outputVersion: number;
}

export const columnHeading = "px-3 py-2 text-[11px] uppercase tracking-wider text-gray-500";
// A workspace's first two columns each draw the line before the next. A rule for every child but
// the last would make the style of every element in the workspace depend on whether it is its
// parent's last child, and the web view works out again the style of everything an element
// holds when that changes (a long document's whole column when something is put after it).
export const columnDivider = "border-r border-white/10";

export function AgentWorkbench(props: AgentWorkbenchProps) {
  const { host } = useServices();
  const { source, report, diff } = props;
  return (
    <div data-tovalen-workspace="agent" className="grid h-full min-h-0 grid-cols-[minmax(0,1fr)_360px_minmax(0,1fr)]">
      <section className={`flex min-h-0 min-w-0 flex-col ${columnDivider}`}>
        <div className={columnHeading}>原文（只读，永远不会被改）</div>
        <div className="min-h-0 flex-1">
          {source ? (
            <TovalenPanel key={source} host={host} path={source} fileName={baseName(source)} hideSendButton onAnnotationsChange={props.onAnnotations} />
          ) : (
            <div className="p-3 text-xs text-gray-500">左边这栏是原文。圈选、画框、写批注都在这里。</div>
          )}
        </div>
      </section>
      <section className={`flex min-h-0 flex-col overflow-auto text-xs ${columnDivider}`}>
        <div className={columnHeading}>交给谁去改</div>
        <RunControls {...props} />
      </section>
      <section className="flex min-h-0 min-w-0 flex-col">
        <div className={columnHeading}>改后的新文件</div>
        {diff && (
          <div className="border-b border-white/10 px-3 py-2 text-xs">
            <div data-tovalen-diff-summary>
              {diff.summary.changedUnits} 处改动 / 共 {diff.summary.totalUnits} 个单元
            </div>
            <ChangeList changes={diff.changes} limit={120} className="mt-1" />
          </div>
        )}
        <div className="min-h-0 flex-1">
          {report && report.outputExists ? (
            <TovalenPanel
              key={`${report.output}\0${props.outputVersion}`}
              host={host}
              path={report.output}
              fileName={baseName(report.output)}
              readOnly
              hideSendButton
            />
          ) : (
            <div className="p-3 text-xs text-gray-500">派发之后，agent 产出的新文件会显示在这里，和左边逐处对照。</div>
          )}
        </div>
      </section>
    </div>
  );
}

function RunControls(props: AgentWorkbenchProps) {
  const payload = payloadAnnotations(props.annotations);
  return (
    <div className="flex flex-col gap-3 px-3 pb-3">
      <div className="flex flex-col gap-1" role="radiogroup">
        {props.agents.map((agent) => {
          const chosen = agent.id === props.agentId;
          return (
            <label
              key={agent.id}
              data-agent-id={agent.id}
              className={`flex gap-2 rounded border p-2 ${chosen ? "border-red-500/60 bg-red-500/10" : "border-white/10"} ${agent.installed ? "" : "opacity-50"}`}
            >
              <input type="radio" name="agent" checked={chosen} disabled={!agent.installed} onChange={() => props.onAgent(agent.id)} />
              <span>
                {agent.label}
                {agent.installed ? "" : "（没装）"}
                <span className="block text-[11px] text-gray-500">{agent.permissionNote}</span>
              </span>
            </label>
          );
        })}
      </div>
      <label className="flex flex-col gap-1">
        <span>整体要求（可选）</span>
        <textarea
          data-tovalen-instruction
          rows={3}
          value={props.instruction}
          onChange={(e) => props.onInstruction(e.target.value)}
          placeholder="例如：语气正式一点，专有名词统一"
          className="resize-y rounded border border-white/15 bg-black/30 p-1.5"
        />
      </label>
      <div data-tovalen-annotation-list>
        <div>标注（{payload.length} 条）</div>
        {payload.length === 0 ? (
          <div className="text-gray-500">还没有标注。可以只写整体要求就派发，也可以先去左栏圈几处。</div>
        ) : (
          payload.map((entry, i) => (
            <div key={i} className="truncate">
              <span className="text-gray-500">{entry.unitId || "未锚定"}</span> · {entry.note}
            </div>
          ))
        )}
      </div>
      <label className="flex flex-col gap-1">
        <span>产物写到</span>
        <input
          data-tovalen-output
          value={props.output}
          onChange={(e) => props.onOutput(e.target.value)}
          className="rounded border border-white/15 bg-black/30 p-1.5 font-mono text-[11px]"
        />
        <span className="text-[11px] text-gray-500">agent 写的是这个新文件，源文件全程不动。不满意就继续加标注再派一次。</span>
      </label>
      <button
        type="button"
        data-tovalen-dispatch
        disabled={!props.canDispatch}
        onClick={props.onDispatch}
        className="w-full rounded bg-red-600 py-2 text-white disabled:opacity-40"
      >
        {props.running ? `${props.agentLabel ?? "agent"} 正在改…` : "派发给 AI"}
      </button>
      {props.report && <RunLog report={props.report} />}
    </div>
  );
}
