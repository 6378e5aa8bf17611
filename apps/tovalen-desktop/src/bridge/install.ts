// Runs once, before the page starts: the window layer's page-side services take their places.
import { routeAlertAndConfirm } from "./alertConfirm";
import { confirm, message, open, prompt, save } from "./dialog";
import { onDragDropEvent } from "./dragDrop";
import { convertFileSrc } from "./fileUrl";
import { openPath } from "./opener";
import { invoke, invokeThroughResponse } from "./transport";

routeAlertAndConfirm(window, { confirm, message });

// Window tests drive the page through WebDriver, whose scripts cannot import modules: only
// when the window layer runs under automation does it mark the page so, and only then is the
// bridge reachable from outside these modules.
const automated = window as unknown as Record<string, unknown>;
if (automated.__TOVALEN_AUTOMATION__ === true) {
  automated.__tovalenBridge = { invoke, invokeThroughResponse, dialog: { open, save, confirm, prompt, message }, openPath, convertFileSrc, onDragDropEvent };
}
