import { describe, expect, it } from "vitest";
import type { TovalenAnnotation } from "tovalen-core";

import type { AgentInfo, DispatchReport } from "../core";
import { fakeHost, ok } from "../testing/fakeHost";
import { canDispatch, initialAgentId, payloadAnnotations, type DispatchParams } from "./payload";
import { NO_OUTPUT, runAgent, type RunSink } from "./runAgent";
import { runFigures, runLogBody, runVerdict } from "./runLog";

const mark = (kind: TovalenAnnotation["kind"], note: string, unitId = "paragraph:2"): TovalenAnnotation =>
  ({ id: "a", kind, unitId, note, createdAt: 1 });

describe("payloadAnnotations", () => {
  it("sends the unit and the trimmed note, and names the mark's kind when the note is blank", () => {
    expect(
      payloadAnnotations([
        mark("rect", "  语气正式  "),
        mark("note", " \n "),
        mark("rect", ""),
        mark("arrow", ""),
        mark("freehand", "\t"),
      ]),
    ).toEqual([
      { unitId: "paragraph:2", note: "语气正式" },
      { unitId: "paragraph:2", note: "批注位置需要修改" },
      { unitId: "paragraph:2", note: "圈选位置需要修改" },
      { unitId: "paragraph:2", note: "圈选位置需要修改" },
      { unitId: "paragraph:2", note: "圈选位置需要修改" },
    ]);
  });
});

const agent = (id: string, installed: boolean): AgentInfo =>
  ({ id, label: id, program: id, args: [], permissionNote: "", installed, resolvedPath: null });

describe("agent choice and the dispatch button", () => {
  it.each([
    [[agent("claude", false), agent("codex", true)], "codex"],
    [[agent("claude", false), agent("codex", false)], "claude"],
    [[], ""],
  ])("initialAgentId %#", (agents, id) => {
    expect(initialAgentId(agents)).toBe(id);
  });

  const ready = { source: "/x.docx", sourceSha256: "ab", agent: agent("claude", true), running: false, output: "/x-tovalen.docx" };
  it.each([
    ["everything in place", {}, true],
    ["no file", { source: null }, false],
    ["no snapshot yet", { sourceSha256: undefined }, false],
    ["agent not installed", { agent: agent("claude", false) }, false],
    ["no agent", { agent: undefined }, false],
    ["a run in flight", { running: true }, false],
    ["an emptied output path", { output: "" }, false],
  ])("%s", (_name, change, enabled) => {
    expect(canDispatch({ ...ready, ...change })).toBe(enabled);
  });
});

const report = (change: Partial<DispatchReport>): DispatchReport => ({
  agent: "claude", label: "Claude Code", command: ["/usr/bin/claude", "-p", "--permission-mode", "acceptEdits"],
  permissionNote: "", cwd: "/tmp/w", prompt: "", source: "/x.docx", output: "/x-tovalen.docx",
  exitCode: 0, timedOut: false, durationMs: 812, stdoutTail: null, stderrTail: null, outputExists: true, ...change,
});

describe("run log", () => {
  it.each([
    ["written", {}, "✅ 产物已生成", "退出码 0 · 812 ms"],
    ["nothing written", { outputExists: false }, "❌ 没生成产物", "退出码 0 · 812 ms"],
    ["timed out", { outputExists: false, exitCode: null, timedOut: true }, "❌ 没生成产物", "退出码 ? · 812 ms · 已超时被终止"],
    ["no duration", { durationMs: null, exitCode: 3 }, "✅ 产物已生成", "退出码 3 · 0 ms"],
  ])("%s", (_name, change, verdict, figures) => {
    expect([runVerdict(report(change)), runFigures(report(change))]).toEqual([verdict, figures]);
  });

  it.each([
    ["standard error first", { stderrTail: "err", stdoutTail: "out" }, "err"],
    ["standard output when error is empty", { stderrTail: "", stdoutTail: "out\n  two" }, "out\n  two"],
    ["neither", {}, "（没有输出）"],
  ])("body: %s", (_name, change, tail) => {
    expect(runLogBody(report(change))).toBe(`$ /usr/bin/claude -p --permission-mode acceptEdits\n${tail}`);
  });
});

function recordingSink() {
  const events: unknown[][] = [];
  const sink: RunSink = {
    setReport: (r) => events.push(["report", r && (r as { output?: string }).output]),
    setDiff: (d) => events.push(["diff", d && d.ok]),
    setOutput: (p) => events.push(["output", p]),
    setMessage: (m) => events.push(["message", m]),
    outputAnswered: () => events.push(["version+1"]),
  };
  return { events, sink };
}

const params: DispatchParams = {
  agent: "claude", source: "/x.docx", expectedSourceSha256: "ab", output: "/x-tovalen.docx", annotations: [], instruction: "",
};

describe("runAgent", () => {
  it("shows the report, the comparison and the next free version", async () => {
    const host = fakeHost();
    const { events, sink } = recordingSink();
    const run = runAgent(host.services, params, sink, () => true, () => events.push(["dropped"]));
    await host.answer("agent.dispatch", ok(report({})));
    expect(host.pending.map((p) => [p.what, p.args])).toEqual([["document.diff", { before: "/x.docx", after: "/x-tovalen.docx" }]]);
    await host.answer("document.diff", ok({ summary: {} }));
    await host.answer("nextAvailableOutput", "/x-tovalen-v2.docx");
    await run;
    expect(events).toEqual([["report", "/x-tovalen.docx"], ["version+1"], ["diff", true], ["output", "/x-tovalen-v2.docx"]]);
  });

  it("compares nothing when the agent wrote nothing", async () => {
    const host = fakeHost();
    const { events, sink } = recordingSink();
    const run = runAgent(host.services, params, sink, () => true, () => undefined);
    await host.answer("agent.dispatch", ok(report({ outputExists: false })));
    await run;
    expect(host.pending).toEqual([]);
    expect(events).toEqual([["report", "/x-tovalen.docx"], ["version+1"], ["diff", null], ["message", NO_OUTPUT]]);
  });

  it.each([
    ["a refused run", [["agent.dispatch", { ok: false, error: { class: "refused", code: "output_exists", message: "输出文件已存在：/x-tovalen.docx" } }]],
      [["message", "已拒绝：输出文件已存在：/x-tovalen.docx"]]],
    ["a call that fails outright", [["agent.dispatch", "连接断开", true]], [["message", "派发失败：连接断开"]]],
    ["a failed comparison and next-version request", [
      ["agent.dispatch", ok(report({}))],
      ["document.diff", { ok: false, error: { class: "input", code: "c", message: "坏文件" } }],
      ["nextAvailableOutput", "没有空闲的文件名", true],
    ], [["report", "/x-tovalen.docx"], ["version+1"], ["diff", null], ["message", "输入有问题：坏文件"],
        ["output", "/x-tovalen.docx"], ["message", "产物已生成，但下一版路径生成失败：没有空闲的文件名"]]],
  ] as const)("%s", async (_name, answers, expected) => {
    const host = fakeHost();
    const { events, sink } = recordingSink();
    const run = runAgent(host.services, params, sink, () => true, () => undefined);
    for (const [what, value, fail] of answers as readonly (readonly [string, unknown, boolean?])[]) await host.answer(what, value, fail);
    await run;
    expect(events).toEqual(expected);
  });

  it.each([
    ["during the run: nothing of it reaches the new file", 0, ["另一个文件已打开：上一次派发的结果不再显示，它写出的 /x-tovalen.docx 留在磁盘上。"], []],
    ["during the comparison: the report stays, the rest is dropped", 1, ["另一个文件已打开：上一次派发的结果不再显示，它写出的 /x-tovalen.docx 留在磁盘上。"],
      [["report", "/x-tovalen.docx"], ["version+1"]]],
    ["during the next-version request: the old file's path never replaces the new proposal", 2,
      ["另一个文件已打开：上一次派发的结果不再显示，它写出的 /x-tovalen.docx 留在磁盘上。"],
      [["report", "/x-tovalen.docx"], ["version+1"], ["diff", true]]],
  ])("another file opened %s", async (_name, openedAfter, notices, expected) => {
    const host = fakeHost();
    const { events, sink } = recordingSink();
    let open = true;
    const dropped: string[] = [];
    const run = runAgent(host.services, params, sink, () => open, (n) => dropped.push(n));
    const answers: [string, unknown][] = [
      ["agent.dispatch", ok(report({}))],
      ["document.diff", ok({ summary: {} })],
      ["nextAvailableOutput", "/x-tovalen-v2.docx"],
    ];
    for (const [i, [what, value]] of answers.entries()) {
      if (i === openedAfter) open = false;
      await host.answer(what, value);
      if (!open) break;
    }
    await run;
    expect(events).toEqual(expected);
    expect(dropped).toEqual(notices);
  });

  it("a refused run that ends after another file was opened leaves the new file's bar alone but says so", async () => {
    const host = fakeHost();
    const { events, sink } = recordingSink();
    const dropped: string[] = [];
    const run = runAgent(host.services, params, sink, () => false, (n) => dropped.push(n));
    await host.answer("agent.dispatch", { ok: false, error: { class: "refused", code: "x", message: "不行" } });
    await run;
    expect(events).toEqual([]);
    expect(dropped).toEqual(["另一个文件已打开：上一次派发的结果不再显示。"]);
  });
});
