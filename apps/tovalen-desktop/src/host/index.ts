export { createDesktopHost, desktopHost, type DesktopServices } from "./desktopHost";
export { initialFile } from "./startupFile";
