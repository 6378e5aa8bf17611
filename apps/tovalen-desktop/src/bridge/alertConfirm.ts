// The page's built-in alert and confirm, sent to the dialog service: alert shows the message
// box, confirm answers a promise of the user's choice instead of blocking.
import type { Dialogs } from "./dialog";

export function routeAlertAndConfirm(target: Window, dialogs: Pick<Dialogs, "confirm" | "message">): void {
  target.alert = (text?: unknown) => {
    dialogs.message(String(text ?? "")).catch((error: unknown) => console.warn("alert:", error));
  };
  target.confirm = ((text?: string) => dialogs.confirm(String(text ?? ""))) as unknown as Window["confirm"];
}
