import { defineConfig, mergeConfig } from "vitest/config";
import { ByEnvironment } from "../../vitest.sequencer";
import page from "./vite.config";

export default mergeConfig(
  page,
  defineConfig({
    test: {
      // Logic is tested without a DOM; a test that needs one asks for jsdom in its first line.
      environment: "node",
      include: ["src/**/*.test.{ts,tsx}"],
      // A test's time limit only ends one that hangs: on two cores beside other work, a case that
      // takes a second on an idle machine takes ten, and vitest's own limit of 5 s failed it.
      testTimeout: 120_000,
      hookTimeout: 120_000,
      // The files share their worker's modules instead of each starting a worker that imports
      // vitest and the page anew, which took most of the suite's CPU. Each still gets its own
      // environment (a fresh DOM for a jsdom file).
      isolate: false,
      sequence: { sequencer: ByEnvironment },
    },
  }),
);
