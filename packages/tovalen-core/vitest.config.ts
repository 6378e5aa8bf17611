import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    // Logic is tested without a DOM; a test that needs one asks for jsdom in its first line.
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
