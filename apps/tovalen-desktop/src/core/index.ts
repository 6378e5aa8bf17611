export { ACTION, type ActionId } from "./actions";
export { call, createCall, type Call } from "./call";
export { errorText } from "./errorText";
export type * from "./records";
