// The panel's record after a viewer reported its units: without a snapshot (or with an empty
// one) the viewer's units as reported; with one, the snapshot's units, taking from the viewer
// only how big each unit is drawn.
import type { TovalenDocument, TovalenUnit } from "../document-model";

export function mergeVisualUnits(doc: TovalenDocument, viewerUnits: TovalenUnit[] | undefined): TovalenDocument {
  const reported = viewerUnits ?? [];
  if (!doc.shadow || doc.units.length === 0) return { ...doc, units: reported };
  const sizes = new Map(reported.map((unit) => [unit.id, unit.renderSize]));
  // A viewer that shows the file as one unit (a Word page, a web page) sizes every block.
  const onlySize = reported.length === 1 ? reported[0]!.renderSize : undefined;
  const units = doc.units.map((unit, index) => {
    const renderSize = sizes.get(unit.id) ?? onlySize ?? unit.renderSize;
    const merged: TovalenUnit = { ...unit, index };
    if (renderSize === undefined) delete merged.renderSize;
    else merged.renderSize = renderSize;
    return merged;
  });
  return { ...doc, units };
}
