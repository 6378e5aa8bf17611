// Everything the window shell and its workspaces ask of the outside, in one record: the action
// client, the desktop commands, the dialogs and the file drops. The page uses the desktop's;
// tests hand in their own.
import { createContext, useContext } from "react";
import type { TovalenHost } from "tovalen-core";

import { confirm, onDragDropEvent, open, prompt, save, type DragDropEvent, type OpenDialogOptions, type SaveDialogOptions } from "./bridge";
import { call, type Call } from "./core";
import { aiSettingsGet, aiSettingsSet, desktopHost, initialFile, nextAvailableOutput, type AiSettingsInput, type AiSettingsView } from "./host";

export interface PageServices {
  host: TovalenHost;
  call: Call;
  initialFile: () => Promise<string | null>;
  nextAvailableOutput: (path: string) => Promise<string>;
  aiSettingsGet: () => Promise<AiSettingsView>;
  aiSettingsSet: (input: AiSettingsInput) => Promise<AiSettingsView>;
  openDialog: (options: OpenDialogOptions) => Promise<string | string[] | null>;
  saveDialog: (options: SaveDialogOptions) => Promise<string | null>;
  confirm: (question: string) => Promise<boolean>;
  /** The entered text, or null when the user cancels. */
  prompt: (question: string, defaultValue: string) => Promise<string | null>;
  onDragDrop: (handler: (event: DragDropEvent) => void) => Promise<() => void>;
}

export const desktopServices: PageServices = {
  host: desktopHost,
  call,
  initialFile,
  nextAvailableOutput,
  aiSettingsGet,
  aiSettingsSet,
  openDialog: open,
  saveDialog: save,
  confirm: (question) => confirm(question),
  prompt: (question, defaultValue) => prompt(question, { defaultValue }),
  onDragDrop: (handler) => onDragDropEvent(handler),
};

export const ServicesContext = createContext<PageServices>(desktopServices);

export function useServices(): PageServices {
  return useContext(ServicesContext);
}
