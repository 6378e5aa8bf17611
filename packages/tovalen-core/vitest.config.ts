import { configDefaults, defineConfig } from "vitest/config";
import { ByEnvironment } from "../../vitest.sequencer";

// Files that replace a module (vi.mock) get a module graph of their own: a replaced module
// would otherwise stay replaced for the files after them, or come too late for a module they
// import that another file has already loaded. A new file that replaces a module goes here.
const REPLACING_MODULES = ["src/viewers/ViewerFailure.test.tsx", "src/panel/usePanelDocument.test.ts"];

export default defineConfig({
  // pdf.js's character maps and Type 1 fonts, inlined into the PDF viewer's data chunks.
  assetsInclude: ["**/*.bcmap", "**/*.pfb"],
  test: {
    // Logic is tested without a DOM; a test that needs one asks for jsdom in its first line.
    environment: "node",
    // A test's time limit only ends one that hangs: on two cores beside other work, a case that
    // takes a second on an idle machine takes ten, and vitest's own limit of 5 s failed it.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    sequence: { sequencer: ByEnvironment },
    projects: [
      // The other files share their workers' modules instead of each importing the panel,
      // pdf.js, three.js and jsdom anew, which took most of the suite's CPU. Each still gets
      // its own environment (a fresh DOM for a jsdom file).
      {
        extends: true,
        test: { name: "shared", isolate: false, include: ["src/**/*.test.{ts,tsx}"], exclude: [...configDefaults.exclude, ...REPLACING_MODULES] },
      },
      { extends: true, test: { name: "own", include: REPLACING_MODULES } },
    ],
  },
});
