// The only module that knows how the page reaches the window layer: every call is one POST to
// the IPC origin, named by the command, carrying the per-launch key that the window layer gave
// the top frame. Answers: 200 with JSON or raw bytes; any other status rejects with the text
// the window layer sent.
//
// A large answer (a file's bytes, a long document's snapshot) does not come through the
// response, which the web view reads a few kilobytes at a time: the window layer hands its
// memory to the page's process, which copies it into an array buffer of the page. The page asks
// for each call's answer that way before it sends the call, under a fresh random ticket that the
// call carries in a header, through the function the window layer gave the top frame; the
// page's process accepts a file only for a ticket the page asked for, and the response names it
// by that ticket. A call answered through its response withdraws the request. Without the
// function the page never asks. A large JSON answer, shared or through the response (a snapshot
// the window layer writes in pieces as it is made), is decoded in a worker and comes back in
// pieces, so that the page keeps answering while a snapshot of tens of megabytes arrives.

import { decodeJsonAnswer, type DecodeJson } from "./jsonAnswer";
import { randomHex } from "./randomHex";

export const IPC_ORIGIN = "ipc://localhost";
export const INVOKE_KEY_HEADER = "Tovalen-Invoke-Key";
export const SHARED_ANSWERS_HEADER = "Tovalen-Shared-Answers";
export const SHARED_ANSWER_TYPE = "application/vnd.tovalen.shared-answer+json";
const INVOKE_KEY_GLOBAL = "__TOVALEN_IPC_KEY__";
const TAKE_SHARED_GLOBAL = "__TOVALEN_TAKE_SHARED_ANSWER__";

/** An argument object (sent as JSON) or a raw byte body. */
export type InvokePayload = Record<string, unknown> | ArrayBuffer | ArrayBufferView;
export type Invoke = <T = unknown>(command: string, payload?: InvokePayload) => Promise<T>;
type Fetch = (input: string, init: RequestInit) => Promise<Response>;
/**
 * Asks for the answer of the call about to be sent with `ticket`: `done` gets its memory as an
 * array buffer once it is there (null: unusable, or the request was given up). With null in
 * place of `done` the request is withdrawn.
 */
export type TakeSharedAnswer = (ticket: string, done: ((buffer: ArrayBuffer | null) => void) | null) => void;

interface SharedAnswerTicket {
  ticket: string;
  kind: "json" | "bytes";
  size: number;
}

/** Reads the key once and removes it from the global scope, so that no later script finds it. */
export function takeInvokeKey(scope: object): string | undefined {
  const holder = scope as Record<string, unknown>;
  const key = holder[INVOKE_KEY_GLOBAL];
  delete holder[INVOKE_KEY_GLOBAL];
  return typeof key === "string" ? key : undefined;
}

/** Likewise the window layer's function that hands over shared answers, when there is one. */
export function takeSharedAnswerFunction(scope: object): TakeSharedAnswer | undefined {
  const holder = scope as Record<string, unknown>;
  const take = holder[TAKE_SHARED_GLOBAL];
  delete holder[TAKE_SHARED_GLOBAL];
  return typeof take === "function" ? (take as TakeSharedAnswer) : undefined;
}

/** The request for one call's shared answer, made before the call is sent. */
function askForSharedAnswer(ask: TakeSharedAnswer) {
  const ticket = randomHex(16);
  const answer = new Promise<ArrayBuffer | null>((resolve) => ask(ticket, resolve));
  const withdraw = () => ask(ticket, null);
  return {
    ticket,
    withdraw,
    /** The memory the response names, once it is there. */
    take: async (named: SharedAnswerTicket): Promise<ArrayBuffer> => {
      if (named.ticket !== ticket) withdraw();
      else {
        const buffer = await answer;
        if (buffer instanceof ArrayBuffer && buffer.byteLength === named.size) return buffer;
      }
      throw new Error("共享应答无法取用");
    },
  };
}

/** A JSON answer is decoded by `decodeJson`: a large one off the page's thread. */
export function createInvoke(key: string | undefined, send: Fetch, takeShared?: TakeSharedAnswer, decodeJson: DecodeJson = decodeJsonAnswer): Invoke {
  return async <T,>(command: string, payload: InvokePayload = {}): Promise<T> => {
    const raw = payload instanceof ArrayBuffer || ArrayBuffer.isView(payload);
    const headers: Record<string, string> = {
      "Content-Type": raw ? "application/octet-stream" : "application/json",
    };
    if (key !== undefined) headers[INVOKE_KEY_HEADER] = key;
    const shared = takeShared && askForSharedAnswer(takeShared);
    if (shared) headers[SHARED_ANSWERS_HEADER] = shared.ticket;
    let response: Response;
    try {
      response = await send(`${IPC_ORIGIN}/${encodeURIComponent(command)}`, {
        method: "POST",
        headers,
        body: raw ? (payload as BodyInit) : JSON.stringify(payload),
      });
    } catch (failure) {
      shared?.withdraw();
      throw failure;
    }
    const type = response.headers.get("Content-Type") ?? "";
    if (response.ok && type.startsWith(SHARED_ANSWER_TYPE)) {
      const named = JSON.parse(await response.text()) as SharedAnswerTicket;
      if (!shared) throw new Error("共享应答无法取用");
      const buffer = await shared.take(named);
      return (named.kind === "json" ? await decodeJson(buffer) : buffer) as T;
    }
    shared?.withdraw();
    if (!response.ok) throw rejection(await response.text());
    if (type.startsWith("application/json")) return (await decodeJson(await response.arrayBuffer())) as T;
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

const launchKey = takeInvokeKey(globalThis);
const post: Fetch = (input, init) => fetch(input, init);

/** Calls a desktop command ("kv_get") or a granted framework service ("plugin:dialog|open"). */
export const invoke: Invoke = createInvoke(launchKey, post, takeSharedAnswerFunction(globalThis));

/** The same calls with every answer through the response itself (the window tests compare
 * both ways of answering). */
export const invokeThroughResponse: Invoke = createInvoke(launchKey, post);
