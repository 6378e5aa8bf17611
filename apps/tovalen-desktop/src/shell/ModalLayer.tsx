// A dialog over the whole window, shown as a modal <dialog> in the browser's top layer. The top
// layer lies above everything else of the page whatever the stacking of the rest; a positioned
// layer with a high z-index did not, because WebKit paints the overlay scroll bars of the
// panels beneath after the page's other content, across such a layer. The page beneath is inert
// while the dialog is open.
import { useLayoutEffect, useRef, type ReactNode } from "react";

interface ModalLayerProps {
  /** Called when the window itself closes the dialog (Escape pressed again after being refused). */
  onDismiss: () => void;
  children: ReactNode;
}

export function ModalLayer({ onDismiss, children }: ModalLayerProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  useLayoutEffect(() => {
    // Removing the element takes it out of the top layer again: nothing to undo here.
    if (!dialog.current!.open) dialog.current!.showModal();
  }, []);
  return (
    <dialog
      ref={dialog}
      // The dialog ends by its own buttons, not by Escape.
      onCancel={(event) => event.preventDefault()}
      onClose={onDismiss}
      className="fixed inset-0 m-0 hidden h-full max-h-none w-full max-w-none items-center justify-center border-0 bg-black/70 p-0 text-gray-200 open:flex backdrop:bg-transparent"
    >
      {children}
    </dialog>
  );
}
