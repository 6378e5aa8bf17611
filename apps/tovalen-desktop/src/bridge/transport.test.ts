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
  const ticket = (kind: "json" | "bytes", size: number, name = "t1") =>
    new Response(JSON.stringify({ ticket: name, kind, size }), { headers: { "Content-Type": SHARED_ANSWER_TYPE } });

  // The window layer's function: files that arrived, handed over once each, now or later.
  function fakeTaker(files: Record<string, ArrayBuffer>, late = false) {
    const taken: string[] = [];
    const take: TakeSharedAnswer = (name, done) => {
      taken.push(name);
      const deliver = () => done(files[name] ?? null);
      if (late) setTimeout(deliver, 5);
      else deliver();
    };
    return { take, taken };
  }

  it("asks for them only with the window layer's function, and takes the named memory as it is", async () => {
    const bytes = new Uint8Array([9, 8, 7]).buffer;
    for (const late of [false, true]) {
      const taker = fakeTaker({ t1: bytes }, late);
      const layer = fakeWindowLayer(ticket("bytes", 3));
      const answer = await createInvoke("k", layer.send, taker.take)<ArrayBuffer>("read_file_bytes", { path: "/a" });
      expect(answer).toBe(bytes);
      expect(taker.taken).toEqual(["t1"]);
      expect((layer.sent[0]!.init.headers as Record<string, string>)[SHARED_ANSWERS_HEADER]).toBe("1");
    }
    const without = fakeWindowLayer(json(1));
    await createInvoke("k", without.send)("x");
    expect(without.sent[0]!.init.headers).not.toHaveProperty(SHARED_ANSWERS_HEADER);
  });

  it("reads a shared JSON answer as UTF-8 JSON", async () => {
    const text = new TextEncoder().encode('{"ok":true,"units":[{"text":"第一段"}]}');
    const taker = fakeTaker({ t1: text.buffer as ArrayBuffer });
    const answer = await createInvoke("k", fakeWindowLayer(ticket("json", text.byteLength)).send, taker.take)("tovalen_call");
    expect(answer).toEqual({ ok: true, units: [{ text: "第一段" }] });
  });

  it("rejects when the memory is missing or not the size the ticket names", async () => {
    const cases: [TakeSharedAnswer | undefined, number][] = [
      [fakeTaker({}).take, 3],
      [fakeTaker({ t1: new ArrayBuffer(2) }).take, 3],
      [undefined, 3],
    ];
    for (const [take, size] of cases) {
      await expect(createInvoke("k", fakeWindowLayer(ticket("bytes", size)).send, take)("x")).rejects.toThrow("共享应答无法取用");
    }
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
