// URLs under which the window layer serves local files (regular files only; Range requests
// are answered, so media can seek).
export const LOCAL_FILE_ORIGIN = "asset://localhost";

/** The whole path travels percent-encoded as one component ("/", "\\", ":" and spaces too). */
export function convertFileSrc(path: string): string {
  return `${LOCAL_FILE_ORIGIN}/${encodeURIComponent(path)}`;
}
