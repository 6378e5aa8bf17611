export { createDesktopHost, desktopHost, type DesktopServices } from "./desktopHost";
export { initialFile } from "./startupFile";
export {
  aiSettingsGet,
  aiSettingsSet,
  createDesktopCommands,
  nextAvailableOutput,
  type AiSettingsInput,
  type AiSettingsView,
  type DesktopCommands,
} from "./desktopCommands";
