import { expect, it } from "vitest";

import { readPlainObj } from "./plainObj";

const read = (text: string) => readPlainObj(new TextEncoder().encode(text));
const SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

it("reads vertices, faces by number from either end, polygons as fans, colours and smoothing", () => {
  const square = read(`# scan\r\no part\r\ng top\r\n${SQUARE.replaceAll("\n", "\r\n")}f 1 2 3 4\r\n`);
  expect(square && { positions: Array.from(square.positions), index: Array.from(square.index), colors: square.colors, flat: square.flat }).toEqual({
    positions: [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0],
    index: [0, 1, 2, 0, 2, 3],
    colors: null,
    flat: false,
  });
  expect(Array.from(read(`${SQUARE}f -4 -3 -2\n`)!.index)).toEqual([0, 1, 2]);
  expect(Array.from(read("v -1.5e2 +2.25 .5E-1\nv 0 0 0\nv 1 1 1\nf 1 2 3\n")!.positions.slice(0, 3))).toEqual([-150, 2.25, Math.fround(0.05)]);
  const coloured = read("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\ns off\nf 1 2 3\n")!;
  expect([Array.from(coloured.colors!), coloured.flat]).toEqual([[1, 0, 0, 0, 1, 0, 0, 0, 1], true]);
});

it("leaves every file holding more than vertices and faces to three.js's loader", () => {
  const cases = {
    "texture places": `${SQUARE}vt 0 0\nf 1 2 3\n`,
    normals: `${SQUARE}vn 0 0 1\nf 1//1 2//1 3//1\n`,
    "corners with slashes": `${SQUARE}f 1/1 2/2 3/3\n`,
    materials: `mtllib a.mtl\n${SQUARE}usemtl red\nf 1 2 3\n`,
    lines: `${SQUARE}l 1 2\n`,
    "a weighted vertex": "v 0 0 0 1\nv 1 0 0 1\nv 0 1 0 1\nf 1 2 3\n",
    "a word for a number": "v 0 0 x\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
    "a corner past the vertices": `${SQUARE}f 1 2 5\n`,
    "a corner numbered 0": `${SQUARE}f 0 1 2\n`,
    "a face of two corners": `${SQUARE}f 1 2\n`,
    "colour on some vertices only": "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
    "vertices and no face": SQUARE,
  };
  for (const [name, text] of Object.entries(cases)) expect(read(text), name).toBeNull();
});
