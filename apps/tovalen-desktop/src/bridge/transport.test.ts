import { describe, expect, it } from "vitest";

import {
  createInvoke,
  INVOKE_KEY_HEADER,
  SHARED_ANSWER_TYPE,
  SHARED_ANSWERS_HEADER,
  takeInvokeKey,
  takeSharedAnswerFunction,
  type TakeSharedAnswer,
} from "./transport";

interface Sent {
  url: string;
  init: RequestInit;
}

function fakeWindowLayer(answer: Response) {
  const sent: Sent[] = [];
  const send = async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    return answer;
  };
  return { sent, send };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });

describe("invoke", () => {
  it("posts the argument object as JSON to the command's IPC address with the key", async () => {
    const layer = fakeWindowLayer(json("a.docx"));
    const invoke = createInvoke("k".repeat(20), layer.send);
    await expect(invoke("initial_file", { extra: 1 })).resolves.toBe("a.docx");
    const [{ url, init }] = layer.sent as [Sent];
    expect(url).toBe("ipc://localhost/initial_file");
    expect(init.method).toBe("POST");
    expect(init.body).toBe('{"extra":1}');
    expect(init.headers).toEqual({ "Content-Type": "application/json", [INVOKE_KEY_HEADER]: "k".repeat(20) });
  });

  it("names framework services as one percent-encoded component and sends {} without arguments", async () => {
    const layer = fakeWindowLayer(json(null));
    await expect(createInvoke("k", layer.send)("plugin:dialog|open")).resolves.toBeNull();
    expect(layer.sent[0]!.url).toBe("ipc://localhost/plugin%3Adialog%7Copen");
    expect(layer.sent[0]!.init.body).toBe("{}");
  });

  it("sends raw bytes as they are and answers bytes as an array buffer", async () => {
    const layer = fakeWindowLayer(
      new Response(new Uint8Array([0, 255, 7]), { headers: { "Content-Type": "application/octet-stream" } }),
    );
    const body = new Uint8Array([1, 2, 3]);
    const answer = await createInvoke("k", layer.send)<ArrayBuffer>("read_file_bytes", body);
    expect(layer.sent[0]!.init.body).toBe(body);
    expect((layer.sent[0]!.init.headers as Record<string, string>)["Content-Type"]).toBe("application/octet-stream");
    expect(answer).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(answer)]).toEqual([0, 255, 7]);
  });

  it("rejects with the window layer's text for every refusal", async () => {
    const cases: [Response, unknown][] = [
      [json("Command KV_GET not found", 400), "Command KV_GET not found"],
      [json("Command plugin:dialog|message not allowed by ACL", 400), "Command plugin:dialog|message not allowed by ACL"],
      [new Response("forbidden", { status: 403 }), "forbidden"],
    ];
    for (const [answer, reason] of cases) {
      await expect(createInvoke("k", fakeWindowLayer(answer).send)("x")).rejects.toBe(reason);
    }
  });

  it("sends no key header when the page was given none", async () => {
    const layer = fakeWindowLayer(json(1));
    await createInvoke(undefined, layer.send)("x");
    expect(layer.sent[0]!.init.headers).toEqual({ "Content-Type": "application/json" });
  });
});

describe("shared answers", () => {
  type Done = ((buffer: ArrayBuffer | null) => void) | null;
  const named = (ticket: string, kind: "json" | "bytes", size: number) =>
    new Response(JSON.stringify({ ticket, kind, size }), { headers: { "Content-Type": SHARED_ANSWER_TYPE } });

  // The page's process: the requests the page made, each answered once when its file arrives.
  function pageProcess() {
    const asked = new Map<string, Done>();
    const take: TakeSharedAnswer = (ticket, done) => {
      asked.delete(ticket);
      if (done) asked.set(ticket, done);
    };
    const arrive = (ticket: string, file: ArrayBuffer | null) => {
      const done = asked.get(ticket);
      asked.delete(ticket);
      done?.(file);
    };
    return { asked, take, arrive };
  }

  // The window layer: answers the call with `answer(ticket)`, the ticket being the call's header;
  // `asked` records whether the page had asked for that ticket by the time the call was sent.
  function windowLayer(answer: (ticket: string) => Response | Promise<Response>, page = pageProcess()) {
    const tickets: { ticket: string; asked: boolean }[] = [];
    const send = async (_url: string, init: RequestInit) => {
      const ticket = (init.headers as Record<string, string>)[SHARED_ANSWERS_HEADER] ?? "";
      tickets.push({ ticket, asked: page.asked.has(ticket) });
      return answer(ticket);
    };
    return { page, tickets, invoke: createInvoke("k", send, page.take) };
  }

  it("asks for each call's answer under a fresh ticket before sending it, and takes the memory as it is", async () => {
    const bytes = new Uint8Array([9, 8, 7]).buffer;
    for (const fileFirst of [true, false]) {
      const layer = windowLayer((ticket) => {
        if (fileFirst) layer.page.arrive(ticket, bytes);
        else setTimeout(() => layer.page.arrive(ticket, bytes), 5);
        return named(ticket, "bytes", 3);
      });
      expect(await layer.invoke<ArrayBuffer>("read_file_bytes", { path: "/a" })).toBe(bytes);
      expect(await layer.invoke<ArrayBuffer>("read_file_bytes", { path: "/a" })).toBe(bytes);
      const [first, second] = layer.tickets;
      expect(first!.ticket).toMatch(/^[0-9a-f]{32}$/);
      expect(second!.ticket).not.toBe(first!.ticket);
      expect(layer.tickets.every((t) => t.asked)).toBe(true);
      expect(layer.page.asked.size).toBe(0);
    }
    const without: Sent[] = [];
    await createInvoke("k", async (url, init) => (without.push({ url, init }), json(1)))("x");
    expect(without[0]!.init.headers).not.toHaveProperty(SHARED_ANSWERS_HEADER);
  });

  it("withdraws the request when the call is answered through its response, refused, or not sent", async () => {
    const cases: [string, () => Response | Promise<Response>][] = [
      ["a JSON answer", () => json({ ok: true })],
      ["a refusal", () => json("读不到 /a：No such file or directory", 400)],
      ["a call not sent", () => Promise.reject(new TypeError("Load failed"))],
    ];
    for (const [what, answer] of cases) {
      const layer = windowLayer(answer);
      await layer.invoke("read_file_bytes", { path: "/a" }).catch(() => undefined);
      expect([layer.tickets[0]!.asked, layer.page.asked.size], what).toEqual([true, 0]);
    }
  });

  it("reads a shared JSON answer as UTF-8 JSON", async () => {
    const text = new TextEncoder().encode('{"ok":true,"units":[{"text":"第一段"}]}');
    const layer = windowLayer((ticket) => {
      layer.page.arrive(ticket, text.buffer as ArrayBuffer);
      return named(ticket, "json", text.byteLength);
    });
    expect(await layer.invoke("tovalen_call")).toEqual({ ok: true, units: [{ text: "第一段" }] });
  });

  it("rejects when the memory is unusable, not the size named, or named by another ticket", async () => {
    const cases: [string, (ticket: string, page: ReturnType<typeof pageProcess>) => Response][] = [
      ["unusable", (ticket, page) => (page.arrive(ticket, null), named(ticket, "bytes", 3))],
      ["short", (ticket, page) => (page.arrive(ticket, new ArrayBuffer(2)), named(ticket, "bytes", 3))],
      ["another ticket", () => named("f".repeat(32), "bytes", 3)],
    ];
    for (const [what, answer] of cases) {
      const page = pageProcess();
      const layer = windowLayer((ticket) => answer(ticket, page), page);
      await expect(layer.invoke("x"), what).rejects.toThrow("共享应答无法取用");
      expect(page.asked.size, what).toBe(0);
    }
    const noFunction = createInvoke("k", async () => named("t", "bytes", 3));
    await expect(noFunction("x")).rejects.toThrow("共享应答无法取用");
  });

  it("takes the window layer's function once and removes it from the global scope", () => {
    const take: TakeSharedAnswer = () => {};
    const scope: Record<string, unknown> = { __TOVALEN_TAKE_SHARED_ANSWER__: take };
    expect(takeSharedAnswerFunction(scope)).toBe(take);
    expect("__TOVALEN_TAKE_SHARED_ANSWER__" in scope).toBe(false);
    expect(takeSharedAnswerFunction({ __TOVALEN_TAKE_SHARED_ANSWER__: "no" })).toBeUndefined();
  });
});

describe("takeInvokeKey", () => {
  it("reads the key once and removes it from the global scope", () => {
    const scope: Record<string, unknown> = { __TOVALEN_IPC_KEY__: "abc" };
    expect(takeInvokeKey(scope)).toBe("abc");
    expect("__TOVALEN_IPC_KEY__" in scope).toBe(false);
    expect(takeInvokeKey(scope)).toBeUndefined();
    expect(takeInvokeKey({ __TOVALEN_IPC_KEY__: 42 })).toBeUndefined();
  });
});
