// The annotations of the document a panel shows, kept in the host's store under the document's
// identity (the path, with the content hash once the snapshot has supplied it).
//
// The stored list is only ever replaced by a list built on top of it: changes made while the
// read is still out are held and applied to the list the read returns, then written once; after
// a read the store itself failed nothing is written under that key (the value may only have been
// out of reach), and the changes stay in memory. Writes run one after another in the order of the changes,
// because the host does not promise to complete calls in the order they were made. A message
// the store answers about itself stays on show until another document is shown.
//
// Records of a stored list that are not well-formed marks are left out of the list shown; a stored
// text that is not a list at all (not JSON, or JSON of another shape) shows as the empty list.
// Before anything is written under that key again, the stored text is kept whole under a key of
// its own (asideKey) and the user is told once where; then the well-formed marks (with the
// changes made meanwhile) are written back, so the next reading finds nothing to keep aside and
// marks drawn on such a document are saved like any others. When keeping the text aside fails,
// nothing is written under the key at all: every write fails with that failure, and the changes
// stay in memory.
import { useCallback, useEffect, useRef, useState } from "react";

import { exportAnnotations, formatAnnotationsAsText, type TovalenAnnotation, type TovalenDocument } from "../document-model";
import { failureText } from "../failureText";
import { annotationStoreKey, type TovalenAnnotationStore, type TovalenHost } from "../host-adapter";
import { asideKey, damagedNotice, damageText, leftOutNotice, parseStoredList, serializeList, type StoredList } from "./storedList";

type Change = (list: TovalenAnnotation[]) => TovalenAnnotation[];

/** One identity of the document, from its read to the next identity. */
interface Identity {
  /** Absent without a record: changes then stay in memory. */
  key?: string;
  store: TovalenAnnotationStore;
  phase: "reading" | "ready" | "unreadable";
  /** The list after the last change; changes made one right after another build on it. */
  latest: TovalenAnnotation[];
  /** Changes made before the read succeeded, in order. */
  held: Change[];
  /** Why the damaged stored text could not be kept aside; no write under the key is made then. */
  asideFailure?: unknown;
}

// The set-aside name is made free with "-2", "-3"… while a value is stored under it; nothing
// is ever replaced.
async function keepAside(store: TovalenAnnotationStore, key: string, text: string): Promise<string> {
  const base = asideKey(key, new Date());
  for (let n = 1; ; n += 1) {
    const name = n === 1 ? base : `${base}-${n}`;
    if ((await store.get(name)) === null) {
      await store.set(name, text);
      return name;
    }
  }
}

export interface AnnotationsState {
  annotations: TovalenAnnotation[];
  loaded: boolean;
  persistError: string | undefined;
  /** What the store said about itself at a write (a damaged store file kept aside), if anything. */
  storeNotice: string | undefined;
  addAnnotation: (annotation: TovalenAnnotation) => void;
  removeAnnotation: (id: string) => void;
  exportText: () => string | undefined;
}

export function useAnnotations(host: TovalenHost, doc: TovalenDocument | undefined): AnnotationsState {
  const [annotations, setAnnotations] = useState<TovalenAnnotation[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [persistError, setPersistError] = useState<string | undefined>(undefined);
  const [storeNotice, setStoreNotice] = useState<string | undefined>(undefined);
  const identityRef = useRef<Identity>({ store: host.annotationStore, phase: "ready", latest: [], held: [] });
  const queueRef = useRef<Promise<void>>(Promise.resolve());
  const mountedRef = useRef(true);

  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  const write = useCallback((identity: Identity, list: TovalenAnnotation[]) => {
    const key = identity.key!;
    const text = serializeList(list);
    queueRef.current = queueRef.current
      .then(() => (identity.asideFailure === undefined ? identity.store.set(key, text) : Promise.reject(identity.asideFailure)))
      .then(
        (notice) => {
          if (!mountedRef.current) return;
          // A write of a document left behind clears no failure of the one shown now.
          if (identityRef.current === identity) setPersistError(undefined);
          if (typeof notice === "string" && notice !== "") setStoreNotice(notice);
        },
        (failure: unknown) => {
          if (mountedRef.current) setPersistError(`保存标注失败：${failureText(failure)}`);
        },
      );
  }, []);

  const sourcePath = doc?.sourcePath;
  const sourceSha256 = doc?.sourceSha256;
  useEffect(() => {
    setAnnotations([]);
    setLoaded(false);
    setPersistError(undefined);
    setStoreNotice(undefined);
    const identity: Identity = { store: host.annotationStore, phase: "ready", latest: [], held: [] };
    identityRef.current = identity;
    if (!sourcePath) return undefined;
    identity.key = annotationStoreKey(sourcePath, sourceSha256);
    identity.phase = "reading";
    const current = () => mountedRef.current && identityRef.current === identity;

    const key = identity.key;
    host.annotationStore.get(key).then(
      (storedText) => {
        // A value the store answered but that does not read as a list is damaged, not out of
        // reach: it is kept aside like damaged records, and the marks are saved on the empty list.
        let read: StoredList = { list: [], leftOut: 0 };
        let damage: string | undefined;
        try {
          read = parseStoredList(storedText);
        } catch (failure: unknown) {
          damage = damageText(failure);
        }
        const { list: stored, leftOut } = read;
        // Held changes are written even when this identity has been left meanwhile: they are
        // the user's work on this content.
        const merged = identity.held.reduce((list, change) => change(list), stored);
        const hadHeld = identity.held.length > 0;
        identity.held = [];
        identity.phase = "ready";
        identity.latest = merged;
        // A stored text that is damaged or holds damaged records is kept aside and written back
        // by the reading that shows it, or by the one whose held changes must be written anyway; a
        // reading left meanwhile leaves it to the next.
        const mend = (leftOut > 0 || damage !== undefined) && (hadHeld || current());
        if (mend) {
          const damaged = storedText ?? "";
          queueRef.current = queueRef.current
            .then(() => keepAside(identity.store, key, damaged))
            .then(
              (aside) => {
                if (!mountedRef.current || identityRef.current !== identity) return;
                setStoreNotice(damage !== undefined ? damagedNotice(damage, aside) : leftOutNotice(leftOut, aside));
              },
              (failure: unknown) => {
                identity.asideFailure = failure;
              },
            );
        }
        if (hadHeld || mend) write(identity, merged);
        if (!current()) return;
        setAnnotations(merged);
        setLoaded(true);
      },
      (failure: unknown) => {
        identity.phase = "unreadable";
        if (!current()) return;
        setAnnotations(identity.latest);
        setPersistError(`读取标注失败：${failureText(failure)}`);
        setLoaded(true);
      },
    );
    return undefined;
  }, [host, sourcePath, sourceSha256, write]);

  const change = useCallback(
    (apply: Change) => {
      const identity = identityRef.current;
      identity.latest = apply(identity.latest);
      setAnnotations(identity.latest);
      if (identity.key === undefined) return;
      if (identity.phase !== "ready") {
        identity.held.push(apply);
        return;
      }
      setPersistError(undefined);
      write(identity, identity.latest);
    },
    [write],
  );

  const addAnnotation = useCallback((annotation: TovalenAnnotation) => change((list) => [...list, annotation]), [change]);
  const removeAnnotation = useCallback((id: string) => change((list) => list.filter((a) => a.id !== id)), [change]);

  const exportText = useCallback(
    () => (doc && annotations.length > 0 ? formatAnnotationsAsText(exportAnnotations(doc, annotations), doc) : undefined),
    [doc, annotations],
  );

  return { annotations, loaded, persistError, storeNotice, addAnnotation, removeAnnotation, exportText };
}
