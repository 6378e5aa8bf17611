// The dialog service of the window layer: native open, save, confirmation and message dialogs.
// What the page may use of it is decided by the window layer's allow-list.
import { invoke as defaultInvoke, type Invoke } from "./transport";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
}

export interface PromptDialogOptions {
  title?: string;
  defaultValue?: string;
}

export function createDialogs(invoke: Invoke) {
  return {
    /** One path (several with `multiple`), or null when the user cancels. */
    open: (options: OpenDialogOptions = {}) => invoke<string | string[] | null>("plugin:dialog|open", { options }),
    /** The chosen path, or null when the user cancels. */
    save: (options: SaveDialogOptions = {}) => invoke<string | null>("plugin:dialog|save", { options }),
    /** Whether the user accepted the question. */
    confirm: (message: string, options: MessageDialogOptions = {}) =>
      invoke<boolean>("plugin:dialog|confirm", { message, ...options }),
    /** The text the user entered (possibly empty), or null when the user cancels. */
    prompt: (message: string, options: PromptDialogOptions = {}) =>
      invoke<string | null>("plugin:dialog|prompt", { message, ...options }),
    message: (message: string, options: MessageDialogOptions = {}) =>
      invoke<null>("plugin:dialog|message", { message, ...options }).then(() => undefined),
  };
}

export type Dialogs = ReturnType<typeof createDialogs>;

export const { open, save, confirm, prompt, message } = createDialogs(defaultInvoke);
