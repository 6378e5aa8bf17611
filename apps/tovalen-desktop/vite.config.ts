import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";

// The chunks that carry pdf.js's character maps and fonts hold data only: a source map of one
// would carry the same data a second time and show nothing worth debugging.
const DATA_CHUNK = /^pdf(CMaps|Fonts)/;

function noSourceMapsForDataChunks(): Plugin {
  return {
    name: "tovalen:no-source-maps-for-data-chunks",
    apply: "build",
    generateBundle(_options, bundle) {
      for (const output of Object.values(bundle)) {
        if (output.type !== "chunk" || !DATA_CHUNK.test(output.name)) continue;
        delete bundle[`${output.fileName}.map`];
        output.code = output.code.replace(/\n\/\/# sourceMappingURL=\S+\s*$/, "\n");
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), noSourceMapsForDataChunks()],
  // pdf.js's character maps and Type 1 fonts, inlined into the PDF viewer's data chunks.
  assetsInclude: ["**/*.bcmap", "**/*.pfb"],
  // The Word preview converts in a module worker, bundled as a module of its own.
  worker: { format: "es" },
  build: {
    // The page runs under a policy whose connect-src admits only the IPC scheme, so nothing
    // may fetch page files: the browser preloads modules itself.
    modulePreload: { polyfill: false },
    sourcemap: true,
  },
});
