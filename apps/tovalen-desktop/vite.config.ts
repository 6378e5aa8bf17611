/// <reference types="vitest/config" />
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    // The page runs under a policy whose connect-src admits only the IPC scheme, so nothing
    // may fetch page files: the browser preloads modules itself.
    modulePreload: { polyfill: false },
    sourcemap: true,
  },
  test: {
    // Logic is tested without a DOM; a test that needs one asks for jsdom in its first line.
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
