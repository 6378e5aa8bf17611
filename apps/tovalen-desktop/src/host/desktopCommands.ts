// The desktop commands the window shell and the two workspaces call besides the action client:
// free output names and the AI service settings. The settings view never holds the key, only
// whether one is stored.
import { invoke as bridgeInvoke, type Invoke } from "../bridge";

export interface AiSettingsView {
  provider: string;
  model: string;
  endpoint: string;
  timeoutSecs: number;
  structuredMode: string;
  temperature?: number | null;
  hasApiKey: boolean;
  /** Only in the answer of the save that kept a damaged settings file aside: where it went. */
  notice?: string;
}

export interface AiSettingsInput {
  provider: string;
  model: string;
  endpoint: string;
  timeoutSecs: number;
  structuredMode: string;
  temperature?: number;
  apiKey: string;
  clearApiKey: boolean;
}

export function createDesktopCommands(invoke: Invoke) {
  return {
    /** The path itself when nothing is there, else the first free numbered variant. */
    nextAvailableOutput: (path: string) => invoke<string>("next_available_output", { path }),
    aiSettingsGet: () => invoke<AiSettingsView>("ai_settings_get"),
    aiSettingsSet: (input: AiSettingsInput) => invoke<AiSettingsView>("ai_settings_set", { input }),
  };
}

export type DesktopCommands = ReturnType<typeof createDesktopCommands>;

export const { nextAvailableOutput, aiSettingsGet, aiSettingsSet } = createDesktopCommands(bridgeInvoke);
