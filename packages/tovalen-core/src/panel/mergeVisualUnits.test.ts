import { describe, expect, it } from "vitest";

import type { ShadowDescriptor, TovalenDocument, TovalenUnit } from "../document-model";
import { mergeVisualUnits } from "./mergeVisualUnits";

const shadow: ShadowDescriptor = {
  schema: "tovalen.shadow-document", schemaVersion: 1, producer: "tovalen-core/1.2.1", profile: "semantic",
  granularity: "paragraph", lossy: true, sourceSha256: "h",
};
const size = (width: number, height: number) => ({ width, height });
const unit = (id: string, index: number, extra: Partial<TovalenUnit> = {}): TovalenUnit => ({ id, index, label: id, ...extra });
const doc = (units: TovalenUnit[], withShadow = true): TovalenDocument => ({
  docId: "h", sourcePath: "/a.docx", format: "docx", units, ...(withShadow && { shadow }),
});

describe("mergeVisualUnits", () => {
  it.each([
    {
      name: "without a snapshot the viewer's units as reported, their own index included",
      doc: doc([unit("x", 0)], false),
      viewer: [unit("document:1", 7, { renderSize: size(1, 2) })],
      units: [unit("document:1", 7, { renderSize: size(1, 2) })],
    },
    {
      name: "a snapshot without units keeps the viewer's units",
      doc: doc([]),
      viewer: [unit("document:1", 0)],
      units: [unit("document:1", 0)],
    },
    {
      name: "a snapshot without units and no report: none",
      doc: doc([]),
      viewer: undefined,
      units: [],
    },
    {
      name: "one viewer unit sizes every paragraph",
      doc: doc([unit("paragraph:1", 5, { text: "一", textSha256: "s1", kind: "paragraph" }), unit("paragraph:2", 5)]),
      viewer: [unit("document:1", 0, { renderSize: size(800, 600) })],
      units: [
        unit("paragraph:1", 0, { text: "一", textSha256: "s1", kind: "paragraph", renderSize: size(800, 600) }),
        unit("paragraph:2", 1, { renderSize: size(800, 600) }),
      ],
    },
    {
      name: "pages take their own page's size, and a page the viewer did not size has none",
      doc: doc([unit("page:1", 0, { label: "第 1 页" }), unit("page:2", 1, { label: "第 2 页" })]),
      viewer: [unit("page:1", 0, { renderSize: size(612, 792) }), unit("page:2", 1)],
      units: [unit("page:1", 0, { label: "第 1 页", renderSize: size(612, 792) }), unit("page:2", 1, { label: "第 2 页" })],
    },
    {
      name: "a unit keeps its own size when the viewer gives none for it",
      doc: doc([unit("page:1", 0, { renderSize: size(10, 10) }), unit("page:2", 1)]),
      viewer: [unit("page:2", 1, { renderSize: size(20, 20) }), unit("page:3", 2)],
      units: [unit("page:1", 0, { renderSize: size(10, 10) }), unit("page:2", 1, { renderSize: size(20, 20) })],
    },
    {
      name: "the viewer's ids, labels and texts never replace the snapshot's",
      doc: doc([unit("entry:1", 0, { label: "a/b.txt" }), unit("entry:2", 0)]),
      viewer: [unit("document:1", 0, { label: "压缩包", text: "列表" })],
      units: [unit("entry:1", 0, { label: "a/b.txt" }), unit("entry:2", 1)],
    },
  ])("$name", ({ doc: record, viewer, units }) => {
    const merged = mergeVisualUnits(record, viewer);
    expect(merged.units).toEqual(units);
    expect(merged).not.toBe(record);
    expect({ ...merged, units: record.units }).toEqual(record);
  });

  it("keeps the record itself when the report changes nothing (a Word document's one unit without a size)", () => {
    const record = doc([unit("paragraph:1", 0, { text: "一" }), unit("paragraph:2", 1, { renderSize: size(800, 600) })]);
    expect(mergeVisualUnits(record, [unit("document:1", 0, { text: "一\n二" })])).toBe(record);
  });
});
