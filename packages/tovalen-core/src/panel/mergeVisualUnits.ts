// The panel's record after a viewer reported its units: without a snapshot (or with an empty
// one) the viewer's units as reported; with one, the snapshot's units, taking from the viewer
// only how big each unit is drawn; the record itself when that changes nothing.
import type { TovalenDocument, TovalenUnit } from "../document-model";

export function mergeVisualUnits(doc: TovalenDocument, viewerUnits: TovalenUnit[] | undefined): TovalenDocument {
  const reported = viewerUnits ?? [];
  if (!doc.shadow || doc.units.length === 0) return { ...doc, units: reported };
  const sizes = new Map(reported.map((unit) => [unit.id, unit.renderSize]));
  // A viewer that shows the file as one unit (a Word page, a web page) sizes every block.
  const onlySize = reported.length === 1 ? reported[0]!.renderSize : undefined;
  let changed = false;
  const units = doc.units.map((unit, index) => {
    const renderSize = sizes.get(unit.id) ?? onlySize ?? unit.renderSize;
    if (unit.index === index && unit.renderSize === renderSize) return unit;
    changed = true;
    const merged: TovalenUnit = { ...unit, index };
    if (renderSize === undefined) delete merged.renderSize;
    else merged.renderSize = renderSize;
    return merged;
  });
  // A report that changes nothing (a Word document's one unit without a size) keeps the record
  // itself, so that nothing drawn from the snapshot's units is drawn again.
  return changed ? { ...doc, units } : doc;
}
