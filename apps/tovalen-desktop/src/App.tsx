// The window's root: the header (product name, the open button, the workspace switch, the open
// file's path), the message bar and the main area with the review workspace or the agent
// workbench. One file is open at a time; every way of opening one ends in loadSource.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { TovalenAnnotation, TovalenDocument } from "tovalen-core";

import type { AgentInfo, DiffReport, DispatchReport, Envelope } from "./core";
import { ACTION, errorText } from "./core";
import { createOpenedFile } from "./host/openedFile";
import { ReviewWorkspace } from "./ReviewWorkspace";
import { ServicesContext, useServices } from "./services";
import { droppedPath, MANY_DROPPED } from "./shell/droppedPath";
import { failureText } from "./shell/failureText";
import { Header, type Workspace } from "./shell/Header";
import { PageBoundary } from "./shell/PageBoundary";
import { createOpeningTracker, type Opening } from "./shell/opening";
import { suggestOutput } from "./shell/suggestOutput";
import { AgentWorkbench } from "./workbench/AgentWorkbench";
import { canDispatch, initialAgentId, payloadAnnotations } from "./workbench/payload";
import { runAgent } from "./workbench/runAgent";

// Set once the page shell is on screen; start-up measurements and window tests wait for it.
export const APP_MOUNTED_MARK = "App mounted";

export interface AppProps {
  /** False when the page starts again after a failure: the start-up file is not opened again. */
  openStartupFile?: boolean;
  /** What the message bar shows first. */
  notice?: string;
}

export default function App({ openStartupFile = true, notice }: AppProps = {}) {
  const services = useServices();
  const [openings] = useState(createOpeningTracker);
  const [opening, setOpening] = useState<Opening | null>(null);
  const [workspace, setWorkspace] = useState<Workspace>("review");
  const [message, setMessage] = useState<string | null>(notice ?? null);
  const [output, setOutput] = useState("");
  // The workbench's state lives here, so that it survives switching workspaces.
  const [agents, setAgents] = useState<AgentInfo[]>([]);
  const [agentId, setAgentId] = useState("");
  const [instruction, setInstruction] = useState("");
  const [annotations, setAnnotations] = useState<TovalenAnnotation[]>([]);
  const [doc, setDoc] = useState<TovalenDocument | undefined>(undefined);
  const [running, setRunning] = useState(false);
  const [report, setReport] = useState<Envelope<DispatchReport> | null>(null);
  const [diff, setDiff] = useState<Envelope<DiffReport> | null>(null);
  const [outputVersion, setOutputVersion] = useState(0);
  const source = opening?.path ?? null;
  // The workspaces' panels reach the host through this: the open file is read once per
  // opening, whichever workspace shows it and however often the switch is clicked.
  const openedFile = useMemo(() => createOpenedFile(services.host), [services.host]);
  const panelServices = useMemo(() => ({ ...services, host: openedFile.host }), [services, openedFile]);

  const loadSource = useCallback(
    (path: string) => {
      openedFile.open(path);
      const now = openings.open(path);
      setOpening(now);
      setOutput("");
      setDoc(undefined);
      setAnnotations([]);
      setReport(null);
      setDiff(null);
      setMessage(null);
      const proposal = suggestOutput(path);
      services.nextAvailableOutput(proposal).then(
        (free) => {
          if (openings.isCurrent(now)) setOutput(free);
        },
        (failure: unknown) => {
          if (!openings.isCurrent(now)) return;
          setOutput(proposal);
          setMessage(`生成产物路径失败：${failureText(failure)}`);
        },
      );
    },
    [openings, services, openedFile],
  );

  const pickFile = useCallback(async () => {
    try {
      const chosen = await services.openDialog({ multiple: false, title: "打开任意文件" });
      if (typeof chosen === "string") loadSource(chosen);
    } catch (failure) {
      setMessage(`打开文件选择器失败：${failureText(failure)}`);
    }
  }, [services, loadSource]);

  useEffect(() => {
    if (performance.getEntriesByName(APP_MOUNTED_MARK).length === 0) performance.mark(APP_MOUNTED_MARK);
  }, []);

  // Mount: the agent catalog, the start-up file and the drop subscription, answered in any order.
  const mounted = useRef(false);
  useEffect(() => {
    if (mounted.current) return;
    mounted.current = true;
    services.call<{ agents: AgentInfo[] }>(ACTION.agentCatalog).then(
      (answer) => {
        if (!answer.ok) return setMessage(errorText(answer) ?? null);
        setAgents(answer.agents);
        setAgentId(initialAgentId(answer.agents));
      },
      (failure: unknown) => setMessage(`读取 Agent 清单失败：${failureText(failure)}`),
    );
    if (!openStartupFile) return;
    services.initialFile().then(
      (path) => {
        if (path) loadSource(path);
      },
      (failure: unknown) => setMessage(`打开启动文件失败：${failureText(failure)}`),
    );
  }, [services, loadSource, openStartupFile]);

  useEffect(() => {
    let unsubscribe: (() => void) | undefined;
    let ended = false;
    services
      .onDragDrop((event) => {
        const dropped = droppedPath(event);
        if (!dropped) return;
        loadSource(dropped.path);
        if (dropped.many) setMessage(MANY_DROPPED);
      })
      .then(
        (end) => (ended ? end() : (unsubscribe = end)),
        (failure: unknown) => setMessage(`启用拖拽失败：${failureText(failure)}`),
      );
    return () => {
      ended = true;
      unsubscribe?.();
    };
  }, [services, loadSource]);

  const handleAnnotations = useCallback((next: TovalenAnnotation[], document: TovalenDocument | undefined) => {
    setAnnotations(next);
    setDoc(document);
  }, []);

  const selectedAgent = agents.find((a) => a.id === agentId);
  const dispatchEnabled = canDispatch({ source, sourceSha256: doc?.sourceSha256, agent: selectedAgent, running, output });

  const dispatchToAgent = useCallback(async () => {
    if (!opening || !selectedAgent || !doc?.sourceSha256) return;
    const started = opening;
    setRunning(true);
    setMessage(null);
    setReport(null);
    await runAgent(
      services,
      {
        agent: agentId,
        source: started.path,
        expectedSourceSha256: doc.sourceSha256,
        output,
        annotations: payloadAnnotations(annotations),
        instruction,
      },
      { setReport, setDiff, setOutput, setMessage, outputAnswered: () => setOutputVersion((v) => v + 1) },
      () => openings.isCurrent(started),
      setMessage,
    );
    setRunning(false);
  }, [opening, selectedAgent, doc, services, agentId, output, annotations, instruction, openings]);

  const isCurrent = useCallback((o: Opening | null) => openings.isCurrent(o), [openings]);
  // A main area that threw is shown again for the next opening or the other workspace.
  const shown = useMemo(() => ({ opening, workspace }), [opening, workspace]);

  return (
    <div className="flex h-full min-w-[900px] flex-col bg-[#0f1115] text-gray-200">
      <Header source={source} workspace={workspace} onWorkspace={setWorkspace} onOpen={() => void pickFile()} />
      {message && <div data-tovalen-message-bar className="bg-amber-500/10 px-4 py-1 text-xs text-amber-300">{message}</div>}
      <main className="min-h-0 flex-1">
        <PageBoundary resetKey={shown}>
          <ServicesContext.Provider value={panelServices}>
            {opening && workspace === "review" ? (
              <ReviewWorkspace opening={opening} isCurrent={isCurrent} onDropped={setMessage} />
            ) : (
              <AgentWorkbench
                source={source}
                agents={agents}
                agentId={agentId}
                onAgent={setAgentId}
                instruction={instruction}
                onInstruction={setInstruction}
                annotations={annotations}
                onAnnotations={handleAnnotations}
                output={output}
                onOutput={setOutput}
                running={running}
                canDispatch={dispatchEnabled}
                agentLabel={selectedAgent?.label}
                onDispatch={() => void dispatchToAgent()}
                report={report && report.ok ? report : null}
                diff={diff && diff.ok ? diff : null}
                outputVersion={outputVersion}
              />
            )}
          </ServicesContext.Provider>
        </PageBoundary>
      </main>
    </div>
  );
}
