import { defineConfig } from "vitest/config";

export default defineConfig({
  // pdf.js's character maps and Type 1 fonts, inlined into the PDF viewer's data chunks.
  assetsInclude: ["**/*.bcmap", "**/*.pfb"],
  test: {
    // Logic is tested without a DOM; a test that needs one asks for jsdom in its first line.
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
    // A test's time limit only ends one that hangs: on two cores beside other work, a case that
    // takes a second on an idle machine takes ten, and vitest's own limit of 5 s failed it.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
