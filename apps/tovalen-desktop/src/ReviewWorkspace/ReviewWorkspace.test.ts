import { describe, expect, it } from "vitest";

import type { ReviewIssue } from "../core";
import { exportRecords, extension, planApply, reportFileName, reviewedCopyPath } from "./applyPlan";
import { acceptedCount, EMPTY_HISTORY, freshStates, history, withAll, withIssue, type History } from "./decisions";
import { confidenceText, locationText } from "./issueText";
import { initialForm, settingsInput, withProvider, KIMI_ENDPOINT } from "./settingsForm";

const issue = (id: string, change: Partial<ReviewIssue> = {}): ReviewIssue => ({
  id, issueType: "错别字", severity: "low",
  location: { sourceSha256: "s", unitId: "paragraph:2", unitTextSha256: "u", startUtf8: 3, endUtf8: 9 },
  original: `原文${id}`, suggestion: `建议${id}`, reason: "r", confidence: 0.9, requiresConfirmation: false, ...change,
});
const A = issue("a");
const B = issue("b", { requiresConfirmation: true, confidence: 0.6 });

describe("decisions and their history", () => {
  const start = history(EMPTY_HISTORY, { kind: "reset", states: freshStates([A, B]) });
  const accept = (h: History, i: ReviewIssue) => history(h, { kind: "update", change: (s) => withIssue(s, i, { status: "accepted" }) });

  it("undo brings the issue back to pending, redo accepts it again, a new decision empties the redo stack", () => {
    const accepted = accept(start, A);
    const undone = history(accepted, { kind: "undo" });
    expect(undone.states.a?.status).toBe("pending");
    expect(undone.future).toHaveLength(1);
    const redone = history(undone, { kind: "redo" });
    expect(redone.states).toBe(accepted.states);
    const branched = accept(history(accepted, { kind: "undo" }), B);
    expect(branched.future).toEqual([]);
    expect([branched.states.a?.status, branched.states.b?.status]).toEqual(["pending", "accepted"]);
  });

  it("restoring everything is one step that can itself be undone, and an empty stack changes nothing", () => {
    const edited = history(start, { kind: "update", change: (s) => withIssue(s, A, { status: "accepted", suggestion: "改过" }) });
    const restored = history(edited, { kind: "update", change: () => freshStates([A, B]) });
    expect(restored.states.a).toEqual({ status: "pending", suggestion: "建议a", confirmed: false });
    expect(history(restored, { kind: "undo" }).states.a?.suggestion).toBe("改过");
    expect(history(start, { kind: "undo" })).toBe(start);
    expect(history(start, { kind: "redo" })).toBe(start);
  });

  it("bulk decisions keep each suggestion and confirmation; only accepted entries count", () => {
    const states = withAll(withIssue(start.states, B, { suggestion: "手改", confirmed: true }), [A, B], "accepted");
    expect(states.b).toEqual({ status: "accepted", suggestion: "手改", confirmed: true });
    expect(acceptedCount(states)).toBe(2);
    expect(acceptedCount(withAll(states, [A, B], "ignored"))).toBe(0);
  });
});

describe("apply plan", () => {
  const states = freshStates([A, B]);
  it.each([
    ["nothing accepted", states, { refusal: "请先采用至少一条建议。" }],
    ["an unconfirmed issue that needs it", withAll(states, [A, B], "accepted"), { refusal: "还有 1 条“需要确认”的建议未单独确认，不能执行。" }],
  ])("%s", (_name, s, plan) => {
    expect(planApply([A, B], s)).toEqual(plan);
  });

  it("sends every issue with its current suggestion, the accepted ids and only those accepted and confirmed", () => {
    const C = issue("c", { requiresConfirmation: true });
    let s = withAll(freshStates([A, B, C]), [A, B], "accepted");
    s = withIssue(s, B, { confirmed: true, suggestion: "" });
    s = withIssue(s, C, { confirmed: true, status: "ignored" });
    expect(planApply([A, B, C], s)).toEqual({
      issues: [A, { ...B, suggestion: "" }, C],
      acceptedIds: ["a", "b"],
      confirmedIds: ["b"],
    });
  });

  it("export records carry each issue's status and current suggestion", () => {
    const s = withIssue(states, A, { status: "accepted", suggestion: "手改" });
    expect(exportRecords([A, B], s)).toEqual([
      { issueId: "a", status: "accepted", original: "原文a", suggestion: "手改" },
      { issueId: "b", status: "pending", original: "原文b", suggestion: "建议b" },
    ]);
  });

  it.each([
    ["D:\\合同\\采购合同.DOCX", ".docx", "D:\\合同\\采购合同-reviewed.docx"],
    ["/home/u/v1.2/X.docx", ".docx", "/home/u/v1.2/X-reviewed.docx"],
    ["/home/u/报告.PDF", ".pdf", "/home/u/报告-reviewed.pdf"],
  ])("names of %s", (source, ext, copy) => {
    expect([extension(source), reviewedCopyPath(source)]).toEqual([ext, copy]);
  });

  it("proposes the report under the whole file name", () => {
    expect(reportFileName("采购合同.docx")).toBe("采购合同.docx-审校报告.html");
  });
});

describe("issue card texts", () => {
  it.each([
    [0.9, "确定度 90%"],
    [0.845, "确定度 85%"],
    [0.125, "确定度 13%"],
    [1, "确定度 100%"],
  ])("confidence %s", (c, text) => {
    expect(confidenceText(c)).toBe(text);
  });

  it("names the cell when there is one", () => {
    expect(locationText(A)).toBe("paragraph:2 · 字节 3–9");
    expect(locationText(issue("c", { location: { ...A.location, unitId: "sheet:1", cell: "B2" } }))).toBe("sheet:1 · B2 · 字节 3–9");
  });
});

describe("settings form", () => {
  const stored = { provider: "OpenAI-compatible", model: "gpt-4.1-mini", endpoint: "https://x/v1/chat/completions", timeoutSecs: 60, structuredMode: "json_schema", temperature: null, hasApiKey: true };

  it.each([
    ["no stored temperature", stored, "0"],
    ["Kimi without one", { ...stored, provider: "Kimi (Moonshot)" }, "1"],
    ["a stored temperature", { ...stored, temperature: 0.3 }, "0.3"],
  ])("temperature with %s", (_name, settings, text) => {
    expect(initialForm(settings).temperature).toBe(text);
  });

  it("opens with the defaults when the settings failed to load, and with an empty key always", () => {
    expect(initialForm(null)).toEqual({ provider: "OpenAI-compatible", model: "", endpoint: "", timeoutSecs: 120, structuredMode: "json_schema", temperature: "0", apiKey: "" });
    expect(initialForm(stored).apiKey).toBe("");
  });

  it("Kimi fills its preset; choosing the other provider afterwards changes only the temperature", () => {
    const kimi = withProvider(initialForm(stored), "Kimi (Moonshot)");
    expect(kimi).toMatchObject({ model: "kimi-k3", endpoint: KIMI_ENDPOINT, structuredMode: "json_object", temperature: "1" });
    expect(withProvider(kimi, "OpenAI-compatible")).toEqual({ ...kimi, provider: "OpenAI-compatible", temperature: "0" });
  });

  it.each([
    ["0", 0],
    ["1.5", 1.5],
    ["3", 3],
    ["", undefined],
    ["abc", undefined],
  ])("temperature %j is sent as %s", (text, value) => {
    const input = settingsInput({ ...initialForm(stored), temperature: text, apiKey: " k " });
    expect(input.temperature).toBe(value);
    expect("temperature" in input).toBe(value !== undefined);
    expect([input.apiKey, input.clearApiKey]).toEqual([" k ", false]);
  });
});
