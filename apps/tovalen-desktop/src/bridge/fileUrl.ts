// URLs under which the window layer serves local files (regular files only; Range requests
// are answered, so media can seek).
import { randomHex } from "./randomHex";

export const LOCAL_FILE_ORIGIN = "asset://localhost";

/** The whole path travels percent-encoded as one component ("/", "\\", ":" and spaces too). */
export function convertFileSrc(path: string): string {
  return `${LOCAL_FILE_ORIGIN}/${encodeURIComponent(path)}`;
}

/** 16 hexadecimal digits drawn afresh for each file shown: the id of its preview. */
export function newPreviewId(): string {
  return randomHex(8);
}

/**
 * The URL of a file shown as one preview: the preview's id, then each segment of the path
 * percent-encoded on its own, so that a page shown under it resolves its relative names ("a.png",
 * "img/b.png", "../css/c.css") inside its own folder and every address it reaches so carries the
 * same preview, which the window holds to one budget. An absolute path follows "p" and the id, a
 * path relative to the window's working folder "w" and the id. A path the segment form cannot
 * carry unchanged ("." and ".." segments, which addresses resolve away; a "\\", which the window
 * refuses in a segment) keeps the one-component form, in which a page shows no file it names.
 */
export function previewFileSrc(path: string, previewId: string): string {
  const absolute = path.startsWith("/");
  const segments = (absolute ? path.slice(1) : path).split("/");
  const carried = path !== "" && segments.every((s) => s !== "." && s !== ".." && !s.includes("\\"));
  if (!carried) return convertFileSrc(path);
  return `${LOCAL_FILE_ORIGIN}/${absolute ? "p" : "w"}${previewId}/${segments.map(encodeURIComponent).join("/")}`;
}

/** The URL of a file as a preview of its own: each call is a new preview. */
export function newPreviewFileSrc(path: string): string {
  return previewFileSrc(path, newPreviewId());
}
