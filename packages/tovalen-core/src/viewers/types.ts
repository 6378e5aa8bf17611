// The contract between the document panel and every viewer: the one set of inputs each gets.
import type { ReactNode } from "react";

import type { RenderSize, TovalenDocument, TovalenUnit } from "../document-model";
import type { PreviewLeftOut } from "../host-adapter";

export interface ViewerProps {
  /**
   * The panel's current record; a new object whenever units are reported or the snapshot
   * arrives. Parsing and rendering are redone only when `bytes`, the source path or the format
   * change, never for a new record alone. With `shadow` present, units and texts are the core's.
   */
  doc: TovalenDocument;
  /**
   * The whole file, read once for this showing of it; for the text and web page viewers only its
   * start when the file is longer than they show (see fileSize). Read only: never changed, and
   * never handed to a library that takes the buffer over (a parser that moves its input to a
   * worker gets a copy).
   */
  bytes: ArrayBuffer;
  /** The whole file's size in bytes, when `bytes` may be only its start; absent means bytes.byteLength. */
  fileSize?: number;
  /** A URL under which the host serves the file itself, when it offers one; use it through useObjectUrl. */
  srcUrl?: string;
  /** The unit being looked at; "" while none is known. Numbered ids map back with numberedUnitIndex. */
  activeUnitId: string;
  /**
   * How the viewer reports its units: once it knows them and again whenever a reported value
   * (a measured size) changes. One function for the panel's whole life, safe in effect inputs.
   */
  onUnitsResolved: (units: TovalenUnit[]) => void;
  /**
   * The mark-up overlay for the active unit, with the unit's size in the viewer's own pixels;
   * null when read-only. Place it in a box exactly over the drawn page, image, canvas or frame
   * (or filling the scrolling area when there is none), a box that lets pointer events through.
   */
  renderOverlay: (unitId: string, size: RenderSize) => ReactNode;
  /** Opens the document's file with the system's default program, when the host can; not awaited. */
  openExternal?: () => Promise<void>;
  /** How many pictures and fonts the host refused to show under `srcUrl`, when it tells; not polled by the panel. */
  leftOut?: () => Promise<PreviewLeftOut>;
}
