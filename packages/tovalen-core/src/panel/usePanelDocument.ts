// One file's showing in the panel: the bytes and the core's snapshot are asked for at once; the
// viewer is shown as soon as the bytes are in, and the snapshot is merged after them, whichever
// finishes first. A load that has been overtaken (another host, path or format, or the panel
// gone) changes nothing any more.
import { useCallback, useEffect, useRef, useState } from "react";

import type { TovalenDocument, TovalenFormat, TovalenUnit } from "../document-model";
import { failureText } from "../failureText";
import type { TovalenHost } from "../host-adapter";
import { markBytesArrived, markFirstViewSoon, markSnapshotMerged } from "./loadMarks";
import { preloadViewer } from "../viewers/registry";
import { mergeVisualUnits } from "./mergeVisualUnits";
import { readForViewer } from "./readForViewer";

interface Load {
  host: TovalenHost;
  path: string;
  format: TovalenFormat;
  bytes?: ArrayBuffer;
  fileSize?: number;
  doc?: TovalenDocument;
  err?: string;
}

export interface PanelDocument {
  /** The file, or its start when its viewer shows no more (readForViewer), and the whole file's size. */
  bytes?: ArrayBuffer;
  fileSize?: number;
  doc?: TovalenDocument;
  err?: string;
  activeUnitId: string;
  setActiveUnitId: (unitId: string) => void;
  /** The viewers' onUnitsResolved: one function for the panel's whole life. */
  onUnitsResolved: (units: TovalenUnit[]) => void;
}

export function usePanelDocument(host: TovalenHost, path: string, format: TovalenFormat): PanelDocument {
  const [load, setLoad] = useState<Load>({ host, path, format });
  const [activeUnitId, setActiveUnitId] = useState("");
  const firstViewPending = useRef(false);

  useEffect(() => {
    let current = true;
    setLoad({ host, path, format });
    setActiveUnitId("");
    firstViewPending.current = false;
    // The viewer's module is fetched while the bytes are read, not after them.
    preloadViewer(format);
    // Started before the read: a failed inspection is only the absence of a snapshot.
    const inspection: Promise<TovalenDocument | undefined> = host.inspectDocument
      ? host.inspectDocument(path).catch(() => undefined)
      : Promise.resolve(undefined);
    readForViewer(host, path, format).then(
      ({ bytes, size }) => {
        if (!current) return;
        markBytesArrived();
        firstViewPending.current = true;
        setLoad({ host, path, format, bytes, fileSize: size, doc: { docId: path, sourcePath: path, format, units: [] } });
        void inspection.then((snapshot) => {
          if (!current || !snapshot) return;
          markSnapshotMerged();
          // Merged into the record held by then, so a viewer's report that came first is kept.
          setLoad((held) => (held.doc ? { ...held, doc: mergeVisualUnits(snapshot, held.doc.units) } : held));
          setActiveUnitId((active) =>
            snapshot.units.some((u) => u.id === active) ? active : (snapshot.units[0]?.id ?? active),
          );
        });
      },
      (failure: unknown) => {
        if (current) setLoad({ host, path, format, err: failureText(failure) });
      },
    );
    return () => {
      current = false;
    };
  }, [host, path, format]);

  const onUnitsResolved = useCallback((units: TovalenUnit[]) => {
    setLoad((held) => {
      if (!held.doc) return held;
      const doc = mergeVisualUnits(held.doc, units);
      return doc === held.doc ? held : { ...held, doc };
    });
    setActiveUnitId((active) => (active !== "" ? active : (units[0]?.id ?? "")));
    if (firstViewPending.current) {
      firstViewPending.current = false;
      markFirstViewSoon();
    }
  }, []);

  // Until the effect has started the load of new inputs, nothing of the earlier file is shown.
  const isCurrent = load.host === host && load.path === path && load.format === format;
  return {
    bytes: isCurrent ? load.bytes : undefined,
    fileSize: isCurrent ? load.fileSize : undefined,
    doc: isCurrent ? load.doc : undefined,
    err: isCurrent ? load.err : undefined,
    activeUnitId,
    setActiveUnitId,
    onUnitsResolved,
  };
}
