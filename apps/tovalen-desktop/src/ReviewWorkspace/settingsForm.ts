// The settings dialog's form: its start from the stored view, the provider presets, and the
// input sent on save. The key field starts empty every time and is never filled from anywhere.
import type { AiSettingsInput, AiSettingsView } from "../host";

export const PROVIDERS = ["OpenAI-compatible", "Kimi (Moonshot)"] as const;
export const KIMI = "Kimi (Moonshot)";
export const KIMI_ENDPOINT = "https://api.moonshot.cn/v1/chat/completions";

export interface SettingsForm {
  provider: string;
  model: string;
  endpoint: string;
  timeoutSecs: number;
  structuredMode: string;
  temperature: string;
  apiKey: string;
}

export function initialForm(settings: AiSettingsView | null): SettingsForm {
  const stored = settings?.temperature;
  return {
    provider: settings?.provider ?? "OpenAI-compatible",
    model: settings?.model ?? "",
    endpoint: settings?.endpoint ?? "",
    timeoutSecs: settings?.timeoutSecs ?? 120,
    structuredMode: settings?.structuredMode ?? "json_schema",
    temperature: typeof stored === "number" ? String(stored) : settings?.provider === KIMI ? "1" : "0",
    apiKey: "",
  };
}

/** The form after the provider is chosen: Kimi fills its model, endpoint, mode and temperature; the other sets only the temperature. */
export function withProvider(form: SettingsForm, provider: string): SettingsForm {
  if (provider === KIMI) {
    return { ...form, provider, model: "kimi-k3", endpoint: KIMI_ENDPOINT, structuredMode: "json_object", temperature: "1" };
  }
  return { ...form, provider, temperature: "0" };
}

/** What "保存" sends: the form as typed, the temperature left out when it is empty or not a number. */
export function settingsInput(form: SettingsForm): AiSettingsInput {
  const { temperature, ...rest } = form;
  const value = temperature.trim() === "" ? NaN : Number(temperature);
  const input: AiSettingsInput = { ...rest, clearApiKey: false };
  if (Number.isFinite(value)) input.temperature = value;
  return input;
}
