// A host whose calls stay pending until the test answers them, in whatever order it likes.
export interface PendingCall {
  what: string;
  args: unknown;
  resolve: (value: unknown) => void;
  reject: (failure: unknown) => void;
}

export function fakeHost() {
  const pending: PendingCall[] = [];
  const ask = (what: string, args: unknown) =>
    new Promise<never>((resolve, reject) => pending.push({ what, args, resolve: resolve as never, reject }));
  return {
    pending,
    ask,
    services: {
      call: ((action: string, params: unknown) => ask(action, params)) as never,
      nextAvailableOutput: (path: string) => ask("nextAvailableOutput", path),
    },
    /** Answers the oldest pending call of `what` and lets the page's continuations run. */
    async answer(what: string, value: unknown, fail = false) {
      const i = pending.findIndex((p) => p.what === what);
      if (i < 0) throw new Error(`nothing pending for ${what}`);
      const p = pending.splice(i, 1)[0]!;
      if (fail) p.reject(value);
      else p.resolve(value);
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

export const ok = (result: object) => ({ ok: true, version: 1, tool: "tovalen-core/1.2.1", action_id: "a", ...result });
