// The only module that knows how the page reaches the window layer: every call is one POST to
// the IPC origin, named by the command, carrying the per-launch key that the window layer gave
// the top frame. Answers: 200 with JSON or raw bytes; any other status rejects with the text
// the window layer sent.

export const IPC_ORIGIN = "ipc://localhost";
export const INVOKE_KEY_HEADER = "Tovalen-Invoke-Key";
const INVOKE_KEY_GLOBAL = "__TOVALEN_IPC_KEY__";

/** An argument object (sent as JSON) or a raw byte body. */
export type InvokePayload = Record<string, unknown> | ArrayBuffer | ArrayBufferView;
export type Invoke = <T = unknown>(command: string, payload?: InvokePayload) => Promise<T>;
type Fetch = (input: string, init: RequestInit) => Promise<Response>;

/** Reads the key once and removes it from the global scope, so that no later script finds it. */
export function takeInvokeKey(scope: object): string | undefined {
  const holder = scope as Record<string, unknown>;
  const key = holder[INVOKE_KEY_GLOBAL];
  delete holder[INVOKE_KEY_GLOBAL];
  return typeof key === "string" ? key : undefined;
}

export function createInvoke(key: string | undefined, send: Fetch): Invoke {
  return async <T,>(command: string, payload: InvokePayload = {}): Promise<T> => {
    const raw = payload instanceof ArrayBuffer || ArrayBuffer.isView(payload);
    const headers: Record<string, string> = {
      "Content-Type": raw ? "application/octet-stream" : "application/json",
    };
    if (key !== undefined) headers[INVOKE_KEY_HEADER] = key;
    const response = await send(`${IPC_ORIGIN}/${encodeURIComponent(command)}`, {
      method: "POST",
      headers,
      body: raw ? (payload as BodyInit) : JSON.stringify(payload),
    });
    if (!response.ok) throw rejection(await response.text());
    const type = response.headers.get("Content-Type") ?? "";
    if (type.startsWith("application/json")) return JSON.parse(await response.text()) as T;
    return (await response.arrayBuffer()) as T;
  };
}

// The window layer sends a rejection as a JSON string; anything else is passed on as it came.
function rejection(body: string): unknown {
  try {
    return JSON.parse(body);
  } catch {
    return body;
  }
}

/** Calls a desktop command ("kv_get") or a granted framework service ("plugin:dialog|open"). */
export const invoke: Invoke = createInvoke(takeInvokeKey(globalThis), (input, init) => fetch(input, init));
