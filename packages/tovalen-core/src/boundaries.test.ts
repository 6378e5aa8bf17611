/// <reference types="vite/client" />
// The package knows nothing of the program that hosts it: it imports only React, its own
// modules and the document libraries of its viewers, and names no desktop command or window
// service. Each document library is imported only by the modules of the viewer that needs it,
// so that it is fetched with that viewer and never with the page's first load.
import { expect, it } from "vitest";

const SOURCES = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}", "!./testing/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});
const DESKTOP_NAMES =
  /\b(tovalen_call|tovalen_actions|initial_file|next_available_output|read_file_bytes|kv_get|kv_set|ai_settings_get|ai_settings_set)\b|plugin:|ipc:\/\/|asset:\/\//;

// Library (the specifier up to its first "/" after any scope) → the modules that may import it.
const VIEWER_LIBRARIES: Readonly<Record<string, RegExp>> = {
  "pdfjs-dist": /^\.\/viewers\/(PdfViewer\.tsx|pdf\/pdf\w+\.ts)$/,
  mammoth: /^\.\/viewers\/(DocxViewer\.tsx|word\/word(Package|Ruby)\.ts)$/,
  dompurify: /^\.\/viewers\/word\/wordHtml\.ts$/,
  "@e965/xlsx": /^\.\/viewers\/sheet\/sheet\w+\.ts$/,
  fflate: /^\.\/viewers\/(OfficeOutlineViewer\.tsx|zip\/[^/]+\.ts|word\/wordPackage\.ts|sheet\/sharedStrings\.ts)$/,
  "ag-psd": /^\.\/viewers\/PsdViewer\.tsx$/,
  three: /^\.\/viewers\/model\/(Model3DView\.tsx|model(Parts|Parse|Looks|Lights|Pieces|Drawing)\.ts|gltfParse\.ts|restPose\.ts)$/,
  "dxf-parser": /^\.\/viewers\/model\/modelParse\.ts$/,
};

function libraryOf(specifier: string): string {
  const parts = specifier.split("/");
  return specifier.startsWith("@") ? parts.slice(0, 2).join("/") : parts[0]!;
}

function allowedLibrary(file: string, specifier: string): boolean {
  if (/^react(-dom)?(\/|$)/.test(specifier)) return true;
  return VIEWER_LIBRARIES[libraryOf(specifier)]?.test(file) ?? false;
}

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

it("imports only React, its own modules and each viewer's libraries in that viewer, and names nothing of the desktop", () => {
  expect(Object.keys(SOURCES)).toContain("./TovalenPanel.tsx");
  const problems: string[] = [];
  for (const [file, text] of Object.entries(SOURCES)) {
    for (const [, specifier] of text.matchAll(/(?:from|import)\s*\(?\s*"([^"]+)"/g)) {
      const own = specifier!.startsWith(".");
      if (own ? leavesPackage(file, specifier!) : !allowedLibrary(file, specifier!)) problems.push(`${file} imports ${specifier}`);
    }
    // Files of a library inlined by the bundler ("../node_modules/pdfjs-dist/cmaps/*") count as the library.
    for (const [, library] of text.matchAll(/"(?:\.\.\/)+node_modules\/((?:@[^/"]+\/)?[^/"]+)\//g)) {
      if (!VIEWER_LIBRARIES[library!]?.test(file)) problems.push(`${file} reads files of ${library}`);
    }
    const named = text.match(DESKTOP_NAMES);
    if (named) problems.push(`${file} names ${named[0]}`);
  }
  expect(problems).toEqual([]);
});
