// What the window layer tells a page it loaded again after ending the one before (it stopped
// answering, or took more memory than the limit): the text for the user. Read once and removed,
// like the page's key.
export const PAGE_STOPPED_GLOBAL = "__TOVALEN_PAGE_STOPPED__";

export function takePageStopped(scope: Record<string, unknown>): string | undefined {
  const value = scope[PAGE_STOPPED_GLOBAL];
  delete scope[PAGE_STOPPED_GLOBAL];
  return typeof value === "string" && value !== "" ? value : undefined;
}
