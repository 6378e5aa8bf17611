// A stored mark's note, opened by a click on the mark with the view tool.
import type { TovalenAnnotation } from "../document-model";
import { anchorOf } from "./drawing";

interface MarkPopupProps {
  annotation: TovalenAnnotation;
  onClose: () => void;
  /** Present only when the owner lets marks be deleted. */
  onRemove?: () => void;
}

export function MarkPopup({ annotation, onClose, onRemove }: MarkPopupProps) {
  const anchor = anchorOf(annotation);
  return (
    <div
      className="pointer-events-auto absolute z-20 max-w-[220px] rounded border border-white/20 bg-gray-900/95 p-2 text-xs text-gray-100 shadow-lg"
      style={{ left: `${anchor.x * 100}%`, top: `${anchor.y * 100}%` }}
    >
      <div className="whitespace-pre-wrap">{annotation.note}</div>
      <div className="mt-1 flex justify-end gap-1 text-[11px]">
        <button type="button" onClick={onClose} className="rounded bg-gray-700 px-2 py-0.5 text-gray-200">
          关闭
        </button>
        {onRemove && (
          <button type="button" onClick={onRemove} className="rounded bg-red-600 px-2 py-0.5 text-white">
            删除
          </button>
        )}
      </div>
    </div>
  );
}
