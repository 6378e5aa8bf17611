import "./styles.css";
// The window layer's page-side services (command bridge, dialogs, alert and confirm) are in
// place before the page itself starts.
import "./bridge/install";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { takePageStopped } from "./bridge/pageStopped";
import { PageRoot } from "./shell/PageRoot";

const stopped = takePageStopped(window as unknown as Record<string, unknown>);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <PageRoot {...(stopped !== undefined ? { notice: stopped } : {})} />
  </StrictMode>,
);
