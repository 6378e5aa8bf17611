// The core's snapshot as the panel's document record, bound to the file's content hash and
// to the core's resolved path.
import type { TovalenDocument, TovalenUnit } from "tovalen-core";

import type { Snapshot } from "../core";

export function snapshotDocument(snapshot: Snapshot): TovalenDocument {
  const units = snapshot.units.map(
    (unit, index): TovalenUnit => ({
      id: unit.id,
      kind: unit.kind,
      index,
      label: unit.label,
      text: unit.text,
      textSha256: unit.textSha256,
    }),
  );
  const notes = snapshot.units.flatMap((unit) => (unit.note ? [unit.note] : []));
  return {
    docId: snapshot.source.sha256,
    sourcePath: snapshot.source.path,
    sourceSha256: snapshot.source.sha256,
    format: snapshot.format,
    shadow: snapshot.shadow,
    units,
    notes,
  };
}
