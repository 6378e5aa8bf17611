// What a run sends to the agent: per annotation only its unit and its note (the agent takes
// each unit's text from its own fresh snapshot), and the six dispatch parameters.
import type { TovalenAnnotation } from "tovalen-core";

import type { AgentInfo } from "../core";

export interface PayloadAnnotation {
  unitId: string;
  note: string;
}

export function payloadAnnotations(annotations: readonly TovalenAnnotation[]): PayloadAnnotation[] {
  return annotations.map((a) => {
    const note = (a.note ?? "").trim();
    return { unitId: a.unitId, note: note || `${a.kind === "note" ? "批注" : "圈选"}位置需要修改` };
  });
}

export interface DispatchParams {
  agent: string;
  source: string;
  expectedSourceSha256: string;
  output: string;
  annotations: PayloadAnnotation[];
  instruction: string;
  [key: string]: unknown;
}

export interface RunInputs {
  source: string | null;
  sourceSha256: string | undefined;
  agent: AgentInfo | undefined;
  running: boolean;
  output: string;
}

/** The dispatch button is enabled only for an open file with its snapshot, an installed agent, no run in flight and an output path. */
export function canDispatch({ source, sourceSha256, agent, running, output }: RunInputs): boolean {
  return Boolean(source) && Boolean(sourceSha256) && agent?.installed === true && !running && output !== "";
}

/** The initial choice: the first installed agent, else the first row, else none. */
export function initialAgentId(agents: readonly AgentInfo[]): string {
  return (agents.find((a) => a.installed) ?? agents[0])?.id ?? "";
}
