// "用默认程序打开": hands the file to the system's default program; the outcome is not shown.
export function OpenExternalButton({ openExternal }: { openExternal?: () => Promise<void> }) {
  if (!openExternal) return null;
  return (
    <button
      type="button"
      onClick={() => void openExternal().catch(() => undefined)}
      className="rounded border border-current px-3 py-1.5 text-xs hover:bg-white/10"
    >
      用默认程序打开
    </button>
  );
}
