import "./styles.css";
// The window layer's page-side services (command bridge, dialogs, alert and confirm) are in
// place before the page itself starts.
import "./bridge/install";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import App from "./App";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
