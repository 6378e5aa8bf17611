// Files the page cannot show: the extension as written and, when the host can, a button that
// opens the file with the system's default program. No overlay: nothing here can be marked up.
import { useEffect } from "react";

import type { ViewerProps } from "./types";
import { singleUnit } from "./util";

// The text after the last dot, letter case kept; the whole path when it holds none.
function writtenExtension(path: string): string {
  return path.slice(path.lastIndexOf(".") + 1);
}

export default function UnsupportedViewer({ doc, onUnitsResolved, openExternal }: ViewerProps) {
  useEffect(() => {
    onUnitsResolved([singleUnit("不支持预览")]);
  }, [onUnitsResolved]);

  return (
    <div className="flex min-h-0 flex-1 flex-col items-center justify-center gap-3 p-6 text-center text-xs text-gray-400">
      <div>Tovalen 暂不支持预览这个格式（{writtenExtension(doc.sourcePath)}）</div>
      {openExternal && (
        <button
          type="button"
          onClick={() => void openExternal().catch(() => undefined)}
          className="rounded border border-current px-3 py-1.5 hover:bg-white/10"
        >
          用默认程序打开
        </button>
      )}
    </div>
  );
}
