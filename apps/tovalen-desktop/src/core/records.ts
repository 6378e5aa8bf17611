// The page's records of the action results, with the JSON keys the core writes. They describe
// shapes only: nothing checks an answer against them at run time.
import type { ShadowDescriptor, TovalenFormat } from "tovalen-core";

export type JsonMap = Record<string, unknown>;

export type ErrorClass = "input" | "refused" | "internal";

export interface EnvelopeError {
  class: ErrorClass | string;
  code: string;
  message: string;
  details?: unknown;
}

/** A success carries the result's keys beside its own; the bridge's own failures carry only ok and error. */
export type Envelope<R = JsonMap> =
  | ({ ok: true; version: number; tool: string; action_id: string } & R)
  | { ok: false; version?: number; tool?: string; action_id?: string; error: EnvelopeError };

export interface Unit {
  id: string;
  kind: string;
  label: string;
  text: string;
  textSha256: string;
  note?: string;
}

export interface SourceInfo {
  path: string;
  extension: string;
  bytes: number;
  sha256: string;
}

export interface Snapshot {
  shadow: ShadowDescriptor;
  format: TovalenFormat;
  source: SourceInfo;
  summary: JsonMap;
  units: Unit[];
}

export interface DiffChange {
  id: string;
  label: string;
  before: string;
  after: string;
  kind: "added" | "removed" | "modified";
}

export interface DiffReport {
  format: string;
  before: SourceInfo;
  after: SourceInfo;
  summary: { totalUnits: number; changedUnits: number; unchangedUnits: number };
  changes: DiffChange[];
}

export interface AgentInfo {
  id: string;
  label: string;
  program: string;
  args: string[];
  permissionNote: string;
  installed: boolean;
  resolvedPath: string | null;
}

export interface DispatchReport {
  agent: string;
  label: string;
  command: string[];
  permissionNote: string;
  cwd: string;
  prompt: string;
  source: string;
  output: string;
  exitCode: number | null;
  timedOut: boolean;
  durationMs: number | null;
  stdoutTail: string | null;
  stderrTail: string | null;
  /** Whether the run produced its file; never judge that from exitCode. */
  outputExists: boolean;
}

export interface ReviewLocation {
  sourceSha256: string;
  unitId: string;
  unitTextSha256: string;
  startUtf8: number;
  endUtf8: number;
  cell?: string;
}

export interface ReviewIssue {
  id: string;
  issueType: string;
  severity: "info" | "low" | "medium" | "high" | "critical";
  location: ReviewLocation;
  original: string;
  suggestion: string;
  reason: string;
  confidence: number;
  requiresConfirmation: boolean;
}

export interface ReviewResult {
  schema: string;
  schemaVersion: number;
  source: SourceInfo;
  format: string;
  requirement: string;
  provider: string;
  model: string;
  checkedAt: string;
  batchCount: number;
  durationMs: number;
  issues: ReviewIssue[];
}

export interface FileRef {
  path: string;
  sha256: string;
}

export interface ReviewApplyResult {
  input: FileRef;
  output: FileRef;
  format: string;
  createdAt: string;
  applied: { issueId: string; location: ReviewLocation; original: string; replacement: string; reason: string }[];
  skipped: string[];
}
