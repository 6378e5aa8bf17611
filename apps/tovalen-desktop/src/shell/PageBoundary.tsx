// The page's last catch for whatever a part of it throws while it renders: the part is replaced
// by one red line, and the rest of the window goes on. Around the main area it keeps the header
// and its open button, so that another file can be opened; a new opening (or workspace) shows
// the part again. Around the whole page it offers to start the page's parts afresh.
import { Component, type ReactNode } from "react";

export const PAGE_FAILURE_PREFIX = "页面出错：";

interface PageBoundaryProps {
  /** Whatever stands for what is shown; when it changes, a failed part is tried again. */
  resetKey?: unknown;
  /** A control shown under the failure line. */
  action?: ReactNode;
  children: ReactNode;
}

interface PageBoundaryState {
  failure: { value: unknown } | null;
  shownFor: unknown;
}

export class PageBoundary extends Component<PageBoundaryProps, PageBoundaryState> {
  override state: PageBoundaryState = { failure: null, shownFor: this.props.resetKey };

  static getDerivedStateFromError(value: unknown): Partial<PageBoundaryState> {
    return { failure: { value } };
  }

  static getDerivedStateFromProps(props: PageBoundaryProps, state: PageBoundaryState): Partial<PageBoundaryState> | null {
    if (Object.is(props.resetKey, state.shownFor)) return null;
    return { failure: null, shownFor: props.resetKey };
  }

  override render() {
    const { failure } = this.state;
    if (failure === null) return this.props.children;
    return (
      <div className="flex flex-col items-start gap-2 p-4 text-xs text-red-400" data-tovalen-page-failure="">
        <div>{`${PAGE_FAILURE_PREFIX}${String(failure.value)}`}</div>
        {this.props.action}
      </div>
    );
  }
}
