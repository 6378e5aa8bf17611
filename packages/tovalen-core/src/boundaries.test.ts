/// <reference types="vite/client" />
// The package knows nothing of the program that hosts it: it imports only React and its own
// modules, and names no desktop command or window service.
import { expect, it } from "vitest";

const SOURCES = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}", "!./testing/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});
const DESKTOP_NAMES =
  /\b(tovalen_call|tovalen_actions|initial_file|next_available_output|read_file_bytes|kv_get|kv_set|ai_settings_get|ai_settings_set)\b|plugin:|ipc:\/\/|asset:\/\//;

// "./viewers/x.ts" importing "../a" stays inside; "../../apps/x" does not.
function leavesPackage(file: string, specifier: string): boolean {
  const parts = file.split("/").slice(1, -1);
  for (const step of specifier.split("/")) {
    if (step === "..") {
      if (parts.length === 0) return true;
      parts.pop();
    } else if (step !== ".") parts.push(step);
  }
  return false;
}

it("imports only React and its own modules, and names nothing of the desktop", () => {
  expect(Object.keys(SOURCES)).toContain("./TovalenPanel.tsx");
  const problems: string[] = [];
  for (const [file, text] of Object.entries(SOURCES)) {
    for (const [, specifier] of text.matchAll(/(?:from|import)\s*\(?\s*"([^"]+)"/g)) {
      const own = specifier!.startsWith(".");
      if (own ? leavesPackage(file, specifier!) : !/^react(-dom)?(\/|$)/.test(specifier!)) problems.push(`${file} imports ${specifier}`);
    }
    const named = text.match(DESKTOP_NAMES);
    if (named) problems.push(`${file} names ${named[0]}`);
  }
  expect(problems).toEqual([]);
});
