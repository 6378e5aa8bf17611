import { describe, expect, it } from "vitest";

import type { Invoke } from "../bridge";
import { ACTION } from "./actions";
import { createCall } from "./call";
import { errorText } from "./errorText";
import type { Envelope } from "./records";

describe("call", () => {
  it("sends tovalen_call with the action and {} when no parameters are given, and returns the envelope as it comes", async () => {
    const sent: unknown[] = [];
    const answer = { ok: true, version: 1, tool: "tovalen-core/1.2.1", action_id: "agent.catalog", agents: [] };
    const invoke = (async (command: string, payload: unknown) => {
      sent.push([command, payload]);
      return answer;
    }) as Invoke;
    await expect(createCall(invoke)(ACTION.agentCatalog)).resolves.toBe(answer);
    await createCall(invoke)(ACTION.inspect, { path: "/a.md" });
    expect(sent).toEqual([
      ["tovalen_call", { action: "agent.catalog", params: {} }],
      ["tovalen_call", { action: "document.inspect", params: { path: "/a.md" } }],
    ]);
  });

  it("rejects with the IPC's value when the command call itself is refused", async () => {
    const invoke = (async () => {
      throw "invalid args `action` for command `tovalen_call`: command tovalen_call missing required key action";
    }) as Invoke;
    await expect(createCall(invoke)("document.inspect")).rejects.toMatch(/^invalid args `action`/);
  });

  it("holds the core's twelve ids in the core's order", () => {
    expect(Object.values(ACTION)).toEqual([
      "document.inspect", "document.diff", "document.apply-track-changes", "document.verify", "document.formats",
      "archive.list", "archive.extract", "agent.catalog", "agent.dispatch", "review.check", "review.apply", "review.export",
    ]);
  });
});

describe("errorText", () => {
  const failure = (cls: string, message: string): Envelope =>
    ({ ok: false, version: 1, tool: "tovalen-core/1.2.1", action_id: "document.inspect", error: { class: cls, code: "c", message, details: { x: 1 } } });
  it.each([
    ["a refusal", failure("refused", "输出文件已存在：/a.docx"), "已拒绝：输出文件已存在：/a.docx"],
    ["an input error", failure("input", "文件不存在：/a.md"), "输入有问题：文件不存在：/a.md"],
    ["an internal error", failure("internal", "写入失败"), "内部错误：写入失败"],
    ["a class outside the three", failure("constructor", "奇怪"), "内部错误：奇怪"],
    [
      "the bridge's own failure",
      { ok: false, error: { class: "input", code: "ai_settings_invalid", message: "尚未保存 API 密钥，请先打开 AI 设置" } } as Envelope,
      "输入有问题：尚未保存 API 密钥，请先打开 AI 设置",
    ],
    ["a success", { ok: true, version: 1, tool: "t", action_id: "document.inspect" } as Envelope, undefined],
  ])("%s", (_name, envelope, text) => {
    expect(errorText(envelope)).toBe(text);
  });
});
