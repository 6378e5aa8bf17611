export { invoke, type Invoke, type InvokePayload } from "./transport";
export { open, save, confirm, prompt, message, type OpenDialogOptions, type SaveDialogOptions, type PromptDialogOptions, type DialogFilter } from "./dialog";
export { openPath } from "./opener";
export { convertFileSrc, newPreviewFileSrc } from "./fileUrl";
export { onDragDropEvent, type DragDropEvent, type DragDropPosition } from "./dragDrop";
