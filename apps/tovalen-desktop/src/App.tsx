// The page's root for now: the file the program was started with, shown in a document panel
// with the desktop host. Opening by dialog and by drop, and the two workspaces, come with the
// full window shell.
import { useEffect, useState } from "react";
import { TovalenPanel } from "tovalen-core";

import { desktopHost, initialFile } from "./host";
import { baseName } from "./shell/baseName";

// Set once the page shell is on screen; start-up measurements and window tests wait for it.
export const APP_MOUNTED_MARK = "App mounted";

const NO_FILE = "还没打开任何文件——Tovalen 打开任意格式都不需要装原软件";

const textOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export default function App() {
  const [source, setSource] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (performance.getEntriesByName(APP_MOUNTED_MARK).length === 0) performance.mark(APP_MOUNTED_MARK);
  }, []);

  useEffect(() => {
    let mounted = true;
    initialFile().then(
      (path) => {
        if (mounted && path) setSource(path);
      },
      (failure: unknown) => {
        if (mounted) setMessage(`打开启动文件失败：${textOf(failure)}`);
      },
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <div className="flex h-full flex-col bg-[#0f1115] text-gray-200">
      <header className="flex items-center gap-3 border-b border-white/10 px-4 py-2">
        <span className="text-[13px] font-semibold text-red-400">Tovalen</span>
        <span className="min-w-0 flex-1 truncate text-xs text-gray-400" title={source ?? undefined}>
          {source ?? NO_FILE}
        </span>
      </header>
      {message && <div className="bg-amber-500/10 px-4 py-1 text-xs text-amber-300">{message}</div>}
      <main className="min-h-0 flex-1">
        {source && <TovalenPanel host={desktopHost} path={source} fileName={baseName(source)} />}
      </main>
    </div>
  );
}
