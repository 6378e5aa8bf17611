// Opening a path with the system's default program (the window layer's opening service).
import { invoke } from "./transport";

/** Resolves once the system has taken the path. */
export function openPath(path: string): Promise<void> {
  return invoke<null>("plugin:opener|open_path", { path }).then(() => undefined);
}
