import { describe, expect, it } from "vitest";

import type { ReviewIssue } from "../core";
import { fakeHost, ok } from "../testing/fakeHost";
import { planApply } from "./applyPlan";
import { freshStates, withAll } from "./decisions";
import { CONSENT_NEEDED, DROPPED_APPLY, DROPPED_CHECK, droppedCopy, runApply, runCheck, runExport, type ReviewSink } from "./reviewSteps";

const A: ReviewIssue = {
  id: "issue:a", issueType: "错别字", severity: "low",
  location: { sourceSha256: "s", unitId: "paragraph:2", unitTextSha256: "u", startUtf8: 0, endUtf8: 6 },
  original: "按排", suggestion: "安排", reason: "错字", confidence: 0.95, requiresConfirmation: false,
};
const review = ok({ batchCount: 1, durationMs: 1234, issues: [A] });

function recording() {
  const events: unknown[][] = [];
  const sink: ReviewSink = {
    setBusy: (b) => events.push(["busy", b]),
    setMessage: (m) => events.push(["message", m]),
    setReview: (r) => events.push(["review", r.issues.length]),
    setOutput: (p) => events.push(["output", p]),
    setDiff: (d) => events.push(["diff", d !== null]),
  };
  return { events, sink };
}

function guard() {
  const g = { open: true, notices: [] as string[] };
  return { g, guard: { stillCurrent: () => g.open, dropped: (n: string) => void g.notices.push(n) } };
}

describe("check", () => {
  it("sends nothing without consent", async () => {
    const host = fakeHost();
    const { events, sink } = recording();
    await runCheck(host.services, { source: "/x.docx", requirement: "r", consent: false }, sink, guard().guard);
    expect(host.pending).toEqual([]);
    expect(events).toEqual([["message", CONSENT_NEEDED]]);
  });

  it("sends the requirement untrimmed and reports the figures of the review", async () => {
    const host = fakeHost();
    const { events, sink } = recording();
    const done = runCheck(host.services, { source: "/x.docx", requirement: "  查错字 ", consent: true }, sink, guard().guard);
    expect(host.pending[0]?.args).toEqual({ path: "/x.docx", requirement: "  查错字 ", consentToCloud: true });
    await host.answer("review.check", review);
    await done;
    expect(events).toEqual([
      ["busy", true], ["message", null], ["output", null], ["diff", false],
      ["review", 1], ["message", "AI 检查完成：1 批，用时 1.2 秒，发现 1 条问题。所有建议都需要你主动采用。"], ["busy", false],
    ]);
  });

  it.each([
    ["a review", review, false],
    ["a failure", "连接被重置", true],
  ])("%s that answers after another file was opened never reaches the new file's workspace", async (_name, answer, fail) => {
    const host = fakeHost();
    const { events, sink } = recording();
    const { g, guard: gd } = guard();
    const done = runCheck(host.services, { source: "/a.docx", requirement: "r", consent: true }, sink, gd);
    g.open = false;
    await host.answer("review.check", answer, fail);
    await done;
    expect(events).toEqual([["busy", true], ["message", null], ["output", null], ["diff", false], ["busy", false]]);
    expect(g.notices).toEqual([DROPPED_CHECK]);
  });
});

describe("apply", () => {
  const accepted = withAll(freshStates([A]), [A], "accepted");

  it("writes the copy under the next free name, then compares it", async () => {
    const host = fakeHost();
    const { events, sink } = recording();
    const done = runApply(host.services, "/d/X.DOCX", planApply([A], accepted), sink, guard().guard);
    expect(host.pending[0]).toMatchObject({ what: "nextAvailableOutput", args: "/d/X-reviewed.docx" });
    await host.answer("nextAvailableOutput", "/d/X-reviewed-v2.docx");
    expect(host.pending[0]?.args).toEqual({
      input: "/d/X.DOCX", output: "/d/X-reviewed-v2.docx", issues: [A], acceptedIds: ["issue:a"], confirmedIds: [],
    });
    await host.answer("review.apply", ok({ output: { path: "/d/X-reviewed-v2.docx", sha256: "h" } }));
    await host.answer("document.diff", ok({ changes: [] }));
    await done;
    expect(events).toEqual([
      ["busy", true], ["output", "/d/X-reviewed-v2.docx"], ["diff", true],
      ["message", "已生成新文件：/d/X-reviewed-v2.docx。原文件未改变。"], ["busy", false],
    ]);
  });

  it.each([
    ["nothing accepted", freshStates([A]), "请先采用至少一条建议。"],
  ])("refuses before any call with %s", async (_name, states, text) => {
    const host = fakeHost();
    const { events, sink } = recording();
    await runApply(host.services, "/x.docx", planApply([A], states), sink, guard().guard);
    expect([host.pending, events]).toEqual([[], [["message", text]]]);
  });

  it("a failing free-name request writes nothing", async () => {
    const host = fakeHost();
    const { events, sink } = recording();
    const done = runApply(host.services, "/x.docx", planApply([A], accepted), sink, guard().guard);
    await host.answer("nextAvailableOutput", "没有空闲的文件名", true);
    await done;
    expect(host.pending).toEqual([]);
    expect(events).toEqual([["message", "导出失败：没有空闲的文件名"]]);
  });

  it.each([
    ["before the free name arrives", 0, DROPPED_APPLY, []],
    ["while the copy is written", 1, droppedCopy("/a-reviewed.docx"), [["busy", true], ["busy", false]]],
    ["while the copy is compared", 2, droppedCopy("/a-reviewed.docx"), [["busy", true], ["output", "/a-reviewed.docx"], ["busy", false]]],
  ])("another file opened %s: the copy stays on disk, the new file's workspace stays empty", async (_name, at, notice, expected) => {
    const host = fakeHost();
    const { events, sink } = recording();
    const { g, guard: gd } = guard();
    const done = runApply(host.services, "/a.docx", planApply([A], accepted), sink, gd);
    const answers: [string, unknown][] = [
      ["nextAvailableOutput", "/a-reviewed.docx"],
      ["review.apply", ok({ output: { path: "/a-reviewed.docx", sha256: "h" } })],
      ["document.diff", ok({ changes: [] })],
    ];
    for (const [i, [what, value]] of answers.entries()) {
      if (i === at) g.open = false;
      await host.answer(what, value);
      if (!g.open) break;
    }
    await done;
    expect(events).toEqual(expected);
    expect(g.notices).toEqual([notice]);
  });
});

describe("export", () => {
  it.each([
    ["written", ok({}), "报告已导出：/out/r.html"],
    ["refused", { ok: false, error: { class: "refused", code: "output_exists", message: "输出文件已存在：/out/r.html" } }, "已拒绝：输出文件已存在：/out/r.html"],
  ])("%s", async (_name, answer, text) => {
    const host = fakeHost();
    const { events, sink } = recording();
    const done = runExport(host.services, { output: "/out/r.html", review: review as never, records: [1] }, sink, guard().guard);
    expect(host.pending[0]?.args).toEqual({ output: "/out/r.html", format: "html", review, records: [1] });
    await host.answer("review.export", answer);
    await done;
    expect(events).toEqual([["message", text]]);
  });
});
