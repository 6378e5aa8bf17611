import { useEffect } from "react";

// Set once the page shell is on screen; start-up measurements and window tests wait for it.
export const APP_MOUNTED_MARK = "App mounted";

export default function App() {
  useEffect(() => {
    if (performance.getEntriesByName(APP_MOUNTED_MARK).length === 0) performance.mark(APP_MOUNTED_MARK);
  }, []);

  return (
    <div className="flex h-full flex-col bg-[#0f1115] text-gray-200">
      <header className="flex items-center gap-3 border-b border-white/10 px-4 py-2">
        <span className="text-[13px] font-semibold text-red-400">Tovalen</span>
      </header>
    </div>
  );
}
