export { invoke, type Invoke, type InvokePayload } from "./transport";
export { open, save, confirm, message, type OpenDialogOptions, type SaveDialogOptions, type DialogFilter } from "./dialog";
export { openPath } from "./opener";
export { convertFileSrc } from "./fileUrl";
export { onDragDropEvent, type DragDropEvent, type DragDropPosition } from "./dragDrop";
