// The one red line a viewer shows in place of a file it cannot read, the text form of a failure
// in it (an error's name and message as the script engine writes an error as text), and the
// boundary that gives every viewer that line for whatever it throws.
import { Component, type ReactNode } from "react";

import type { TovalenFormat } from "../document-model";

// The words that open a format's failure line, for the viewer's own failures and for what the
// panel shows when the viewer throws or its module cannot be fetched.
export const FAILURE_PREFIXES: Readonly<Record<TovalenFormat, string>> = {
  image: "图片解析失败：",
  html: "网页解析失败：",
  text: "文本解析失败：",
  pdf: "PDF 解析失败：",
  docx: "Word 解析失败：",
  xlsx: "Excel 解析失败：",
  "pptx-outline": "大纲提取失败：",
  archive: "ZIP 解析失败：",
  "archive-external": "预览失败：",
  psd: "PSD 解析失败：",
  model3d: "3D 模型解析失败：",
  cad2d: "DXF 解析失败：",
  unsupported: "预览失败：",
};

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
