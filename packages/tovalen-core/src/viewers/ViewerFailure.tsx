// The one red line a viewer shows in place of a file it cannot read, and the text form of a
// failure in it: an error's name and message as the script engine writes an error as text.
import type { ReactNode } from "react";

export function failureLine(prefix: string, failure: unknown): string {
  return `${prefix}${String(failure)}`;
}

export function ViewerFailure({ text, children }: { text: string; children?: ReactNode }) {
  return (
    <div className="flex flex-col items-start gap-2 p-4 text-xs text-red-400" data-viewer-failure="">
      <div>{text}</div>
      {children}
    </div>
  );
}
