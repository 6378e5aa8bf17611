// The user's decisions on a review's issues, and their undo history. Every change is a whole
// new map; undo and redo only move maps between the two stacks.
import type { ReviewIssue } from "../core";

export type Status = "pending" | "accepted" | "ignored";

export interface Decision {
  status: Status;
  suggestion: string;
  confirmed: boolean;
}

export type IssueState = Readonly<Record<string, Decision>>;

export interface History {
  states: IssueState;
  past: IssueState[];
  future: IssueState[];
}

export const EMPTY_HISTORY: History = { states: {}, past: [], future: [] };

/** Every issue pending with the review's own suggestion, none confirmed. */
export function freshStates(issues: readonly ReviewIssue[]): IssueState {
  return Object.fromEntries(issues.map((i) => [i.id, { status: "pending", suggestion: i.suggestion, confirmed: false }]));
}

export type HistoryStep =
  /** A new map made from the current one when the step is taken (so a step that waited on a dialog builds on the newest decisions). */
  | { kind: "update"; change: (states: IssueState) => IssueState }
  | { kind: "undo" }
  | { kind: "redo" }
  | { kind: "reset"; states: IssueState };

export function history(h: History, step: HistoryStep): History {
  switch (step.kind) {
    case "update":
      return { states: step.change(h.states), past: [...h.past, h.states], future: [] };
    case "undo":
      const last = h.past.at(-1);
      if (last === undefined) return h;
      return { states: last, past: h.past.slice(0, -1), future: [h.states, ...h.future] };
    case "redo":
      const next = h.future[0];
      if (next === undefined) return h;
      return { states: next, past: [...h.past, h.states], future: h.future.slice(1) };
    case "reset":
      return { states: step.states, past: [], future: [] };
  }
}

/** The map with one issue's entry laid over by `patch`. */
export function withIssue(states: IssueState, issue: ReviewIssue, patch: Partial<Decision>): IssueState {
  const old = states[issue.id] ?? { status: "pending", suggestion: issue.suggestion, confirmed: false };
  return { ...states, [issue.id]: { ...old, ...patch } };
}

/** Every issue given `status`, its suggestion and confirmation kept. */
export function withAll(states: IssueState, issues: readonly ReviewIssue[], status: Status): IssueState {
  return issues.reduce((next, issue) => withIssue(next, issue, { status }), states);
}

export function acceptedCount(states: IssueState): number {
  return Object.values(states).filter((d) => d.status === "accepted").length;
}
