// The flat layer list and the pixel bound, on layer trees as the reader gives them.
import { describe, expect, it } from "vitest";

import { checkPixelBudget, decodedPixels, flattenLayers, PsdTooLargeError, type LayerNode } from "./psdLayers";

const canvas = { width: 3, height: 2 } as HTMLCanvasElement;

describe("flattenLayers", () => {
  it("lists leaves bottom-most first, each group's members in its place, groups themselves never", () => {
    const tree: LayerNode[] = [
      { name: "Background", canvas },
      { name: "Group", children: [{ name: "Shape" }, { name: "Inner", children: [{ name: "Deep", hidden: true }] }] },
      { name: "Empty group", children: [] },
      { name: "Text" },
      { name: "Old", hidden: true },
    ];
    expect(flattenLayers(tree)).toEqual([
      { name: "Background", canvas, hidden: false },
      { name: "Shape", hidden: false },
      { name: "Deep", hidden: true },
      { name: "Text", hidden: false },
      { name: "Old", hidden: true },
    ]);
  });

  it.each([
    [{}, "未命名图层"],
    [{ name: "" }, ""],
  ])("names a leaf %j as %j", (layer, name) => {
    expect(flattenLayers([layer])[0]!.name).toBe(name);
  });

  it("appends to the list it is given", () => {
    const out = flattenLayers([{ name: "a" }]);
    expect(flattenLayers([{ name: "b" }], out).map((l) => l.name)).toEqual(["a", "b"]);
  });
});

describe("the pixel bound", () => {
  const doc = (width: number, height: number, children?: LayerNode[]) => ({ width, height, children });

  it("counts the composite, every layer's bounds and every mask, groups' members included", () => {
    const layers: LayerNode[] = [
      { top: 0, left: 0, bottom: 10, right: 20 },
      { children: [{ top: 5, left: 5, bottom: 7, right: 8, mask: { top: 0, left: 0, bottom: 4, right: 4 } }] },
      { top: 10, left: 10, bottom: 5, right: 5 },
    ];
    expect(decodedPixels(doc(100, 50, layers))).toBe(5000 + 200 + 6 + 16);
  });

  it.each([
    ["exactly at the bound", doc(10_000, 10_000), false],
    ["a 30000 × 30000 canvas", doc(30_000, 30_000), true],
    ["small canvas, large layers", doc(100, 100, [{ top: 0, left: 0, bottom: 8000, right: 8000 }, { top: 0, left: 0, bottom: 6000, right: 6000 }]), true],
  ])("%s", (_, document, refused) => {
    const check = () => checkPixelBudget(document);
    if (refused) expect(check).toThrow(PsdTooLargeError);
    else expect(check).not.toThrow();
  });

  it("names the canvas and the bound in its message", () => {
    expect(() => checkPixelBudget(doc(30_000, 30_000))).toThrow(/30000×30000.*100000000/);
  });
});
