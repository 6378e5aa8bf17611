// The file the program was started with (its first argument as typed), or null.
import { invoke } from "../bridge";

export function initialFile(): Promise<string | null> {
  return invoke<string | null>("initial_file");
}
