// The one red line a viewer shows in place of a file it cannot read, the text form of a failure
// in it (an error's name and message as the script engine writes an error as text), and the
// boundary that gives every viewer that line for whatever it throws.
import { Component, type ReactNode } from "react";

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

interface ViewerBoundaryProps {
  /** The format's failure words, such as "PDF 解析失败：". */
  prefix: string;
  children: ReactNode;
}

/**
 * Whatever a viewer throws while it renders, in its effects, or while its module is fetched ends
 * here as its failure line in place of the document, for as long as the file is shown: the
 * panel's other parts, the other workspace and the next file go on. A failure a viewer reports
 * itself (a parse that rejects) never reaches the boundary; the viewer shows that line on its own.
 */
export class ViewerBoundary extends Component<ViewerBoundaryProps, { failed: boolean; failure: unknown }> {
  override state = { failed: false, failure: undefined as unknown };

  static getDerivedStateFromError(failure: unknown) {
    return { failed: true, failure };
  }

  override render() {
    if (this.state.failed) return <ViewerFailure text={failureLine(this.props.prefix, this.state.failure)} />;
    return this.props.children;
  }
}
