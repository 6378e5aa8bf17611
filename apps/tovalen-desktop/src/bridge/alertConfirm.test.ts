import { describe, expect, it, vi } from "vitest";

import { routeAlertAndConfirm } from "./alertConfirm";

describe("routeAlertAndConfirm", () => {
  it("sends alert to the message dialog and answers confirm with the dialog's promise", async () => {
    const dialogs = { message: vi.fn(async () => undefined), confirm: vi.fn(async () => true) };
    const target = {} as Window;
    routeAlertAndConfirm(target, dialogs);

    target.alert("保存完成");
    target.alert();
    expect(dialogs.message.mock.calls).toEqual([["保存完成"], [""]]);

    const answer = target.confirm("覆盖吗？") as unknown as Promise<boolean>;
    await expect(answer).resolves.toBe(true);
    expect(dialogs.confirm).toHaveBeenCalledWith("覆盖吗？");
  });

  it("keeps a refused message box from surfacing as an unhandled rejection", async () => {
    const refusal = "Command plugin:dialog|message not allowed by ACL";
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const target = {} as Window;
    routeAlertAndConfirm(target, { message: () => Promise.reject(refusal), confirm: async () => false });
    target.alert("x");
    await Promise.resolve();
    await Promise.resolve();
    expect(warn).toHaveBeenCalledWith("alert:", refusal);
    warn.mockRestore();
  });
});
