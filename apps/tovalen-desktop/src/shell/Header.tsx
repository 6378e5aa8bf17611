// The header row: product name, the open button, the workspace switch and the open file's path.
import { visiblePath, visiblePathParts } from "./visiblePath";

export type Workspace = "review" | "agent";

const NO_FILE = "还没打开任何文件——Tovalen 打开任意格式都不需要装原软件";

interface HeaderProps {
  source: string | null;
  workspace: Workspace;
  onWorkspace: (workspace: Workspace) => void;
  onOpen: () => void;
}

export function Header({ source, workspace, onWorkspace, onOpen }: HeaderProps) {
  const shown = source === null ? undefined : visiblePath(source);
  const parts = source === null ? { start: NO_FILE, ending: "" } : visiblePathParts(source);
  const tab = (active: boolean, activeClass: string) =>
    `px-3 py-1 text-xs ${active ? `${activeClass} text-white` : "text-gray-400 hover:text-gray-200"}`;
  return (
    <header className="flex items-center gap-3 border-b border-white/10 px-4 py-2">
      <span className="text-[13px] font-semibold text-red-400">Tovalen</span>
      <button type="button" onClick={onOpen} className="rounded border border-white/20 px-3 py-1 text-xs hover:bg-white/10">
        打开文件…
      </button>
      <div className="flex overflow-hidden rounded border border-white/15">
        <button type="button" data-workspace="review" onClick={() => onWorkspace("review")} className={tab(workspace === "review", "bg-red-600")}>
          真实 AI 审校
        </button>
        <button type="button" data-workspace="agent" onClick={() => onWorkspace("agent")} className={tab(workspace === "agent", "bg-gray-600")}>
          外部 Agent
        </button>
      </div>
      {/* Isolated left to right, so that nothing of the path reorders the text around it; a long
          path gives way before its ending, which stays in view. */}
      <span data-tovalen-source dir="ltr" className="flex min-w-0 flex-1 text-xs text-gray-400" title={shown}>
        <span className="min-w-0 overflow-hidden text-ellipsis whitespace-pre">{parts.start}</span>
        {parts.ending && <span className="shrink-0 whitespace-pre">{parts.ending}</span>}
      </span>
    </header>
  );
}
