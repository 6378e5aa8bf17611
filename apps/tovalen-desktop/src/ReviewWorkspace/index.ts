export { ReviewWorkspace } from "./ReviewWorkspace";
export { IssueCard } from "./IssueCard";
export { SettingsDialog } from "./SettingsDialog";
