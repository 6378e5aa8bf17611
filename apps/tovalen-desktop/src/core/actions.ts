// The core's action ids, character for character: changing one breaks the contract between
// the page and the core. All twelve are here, although the page calls seven.
export const ACTION = {
  inspect: "document.inspect",
  diff: "document.diff",
  apply: "document.apply-track-changes",
  verify: "document.verify",
  formats: "document.formats",
  archiveList: "archive.list",
  archiveExtract: "archive.extract",
  agentCatalog: "agent.catalog",
  agentDispatch: "agent.dispatch",
  reviewCheck: "review.check",
  reviewApply: "review.apply",
  reviewExport: "review.export",
} as const;

export type ActionId = (typeof ACTION)[keyof typeof ACTION];
