// The page's one door to the action core: every business action is one tovalen_call with an
// action id and its parameters, answered with the result envelope as it comes. No time limit,
// no retry, no cancellation; an action's failure is inside the envelope, and only a refused
// command call rejects.
import { invoke as bridgeInvoke, type Invoke } from "../bridge";
import type { Envelope, JsonMap } from "./records";

export type Call = <R = JsonMap>(action: string, params?: JsonMap) => Promise<Envelope<R>>;

export function createCall(invoke: Invoke): Call {
  return <R,>(action: string, params: JsonMap = {}) => invoke<Envelope<R>>("tovalen_call", { action, params });
}

export const call: Call = createCall(bridgeInvoke);
