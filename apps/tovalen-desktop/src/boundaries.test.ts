// Only the bridge and the desktop host name desktop commands (and the action client its one
// command); the rest of the page goes through them.
import { expect, it } from "vitest";

const SOURCES = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});
const COMMANDS =
  /\b(tovalen_call|tovalen_actions|initial_file|next_available_output|read_file_bytes|kv_get|kv_set|ai_settings_get|ai_settings_set|preview_left_out)\b/;

it("names desktop commands only in the bridge, the desktop host and the action client's call", () => {
  expect(Object.keys(SOURCES)).toContain("./App.tsx");
  const naming = Object.entries(SOURCES)
    .filter(([, text]) => COMMANDS.test(text))
    .map(([file]) => file);
  expect(naming.filter((file) => !/^\.\/(bridge|host)\//.test(file))).toEqual(["./core/call.ts"]);
});
