import { describe, expect, it } from "vitest";

import { createInvoke, INVOKE_KEY_HEADER, takeInvokeKey } from "./transport";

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

describe("takeInvokeKey", () => {
  it("reads the key once and removes it from the global scope", () => {
    const scope: Record<string, unknown> = { __TOVALEN_IPC_KEY__: "abc" };
    expect(takeInvokeKey(scope)).toBe("abc");
    expect("__TOVALEN_IPC_KEY__" in scope).toBe(false);
    expect(takeInvokeKey(scope)).toBeUndefined();
    expect(takeInvokeKey({ __TOVALEN_IPC_KEY__: 42 })).toBeUndefined();
  });
});
