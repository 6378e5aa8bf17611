// The note of a new mark: Ctrl+Enter or Command+Enter commits, Escape cancels, Enter alone is a
// line break.
import type { KeyboardEvent } from "react";

import type { Point } from "../document-model";

interface NotePopupProps {
  anchor: Point;
  text: string;
  onText: (text: string) => void;
  onCommit: () => void;
  onCancel: () => void;
}

export function NotePopup({ anchor, text, onText, onCommit, onCancel }: NotePopupProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      onCommit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      onCancel();
    }
  };
  return (
    <div
      className="pointer-events-auto absolute z-20 rounded border border-white/20 bg-gray-900/95 p-2 shadow-lg"
      style={{ left: `${anchor.x * 100}%`, top: `${anchor.y * 100}%` }}
    >
      <textarea
        autoFocus
        value={text}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={onKeyDown}
        placeholder="这里有什么问题？"
        className="block h-16 w-56 resize-none rounded bg-black/40 p-1 text-xs text-gray-100"
      />
      <div className="mt-1 flex justify-end gap-1 text-[11px]">
        <button type="button" onClick={onCancel} className="rounded bg-gray-700 px-2 py-0.5 text-gray-200">
          取消
        </button>
        <button type="button" onClick={onCommit} className="rounded bg-blue-600 px-2 py-0.5 text-white">
          确定 ⌘⏎
        </button>
      </div>
    </div>
  );
}
