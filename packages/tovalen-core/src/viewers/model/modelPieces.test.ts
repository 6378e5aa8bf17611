import { describe, expect, it } from "vitest";

import type { Mesh } from "three";

import { buffersOf, objectOf, type ModelPart } from "./modelParts";
import { parseModel } from "./modelParse";
import { PIECE_TRIANGLES, piecesOf } from "./modelPieces";

// An n × n grid of vertices, two triangles a cell, each vertex's normal and colour telling it apart.
function gridPart(n: number, groups: ModelPart["groups"] = []): ModelPart {
  const positions = new Float32Array(n * n * 3);
  const normals = new Float32Array(n * n * 3);
  for (let i = 0; i < n * n; i++) {
    positions.set([i % n, Math.floor(i / n), 0], i * 3);
    normals.set([0, 0, i], i * 3);
  }
  const index: number[] = [];
  for (let y = 0; y < n - 1; y++) for (let x = 0; x < n - 1; x++) index.push(y * n + x, y * n + x + 1, (y + 1) * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x);
  return {
    kind: "mesh",
    attributes: { position: { array: positions, itemSize: 3 }, normal: { array: normals, itemSize: 3 } },
    index: Uint32Array.from(index),
    groups,
    looks: [],
    matrix: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
    instances: null,
    box: { min: [0, 0, 0], max: [n - 1, n - 1, 0] },
    sphere: { center: [0, 0, 0], radius: 1 },
  };
}

// The part's corners in draw order, each as its vertex's values of every attribute.
function corners(part: ModelPart): number[][] {
  const count = part.index ? part.index.length : part.attributes.position!.array.length / 3;
  return Array.from({ length: count }, (_, corner) => {
    const vertex = part.index ? part.index[corner]! : corner;
    return Object.values(part.attributes).flatMap(({ array, itemSize }) => Array.from(array.subarray(vertex * itemSize, (vertex + 1) * itemSize)));
  });
}

const triangles = (part: ModelPart) => (part.index ? part.index.length : part.attributes.position!.array.length / 3) / 3;

describe("a large mesh cut into pieces", () => {
  it("keeps every triangle, in order, with its vertices' values, no piece over the bound and each with only the vertices it uses", () => {
    const whole = gridPart(12);
    const pieces = piecesOf(whole, 50);
    expect(pieces.map(triangles)).toEqual([50, 50, 50, 50, 42]);
    expect(pieces.flatMap(corners)).toEqual(corners(whole));
    for (const piece of pieces) {
      expect(piece.attributes.position!.array.length / 3).toBe(new Set(piece.index).size);
      expect(Math.max(...piece.index!)).toBe(piece.attributes.position!.array.length / 3 - 1);
    }
  });

  it("gives each piece its own bounds and the parts of the groups that fall in it", () => {
    const pieces = piecesOf(gridPart(4, [{ start: 0, count: 30, materialIndex: 0 }, { start: 30, count: 24, materialIndex: 1 }]), 4);
    expect(pieces.map((piece) => piece.groups)).toEqual([
      [{ start: 0, count: 12, materialIndex: 0 }],
      [{ start: 0, count: 12, materialIndex: 0 }],
      [{ start: 0, count: 6, materialIndex: 0 }, { start: 6, count: 6, materialIndex: 1 }],
      [{ start: 0, count: 12, materialIndex: 1 }],
      [{ start: 0, count: 6, materialIndex: 1 }],
    ]);
    // The first piece: the first two cells of the first row; the last: the last cell.
    expect(pieces[0]!.box).toEqual({ min: [0, 0, 0], max: [2, 1, 0] });
    expect(pieces[4]!.box).toEqual({ min: [2, 2, 0], max: [3, 3, 0] });
    expect(pieces[4]!.sphere.center).toEqual([2.5, 2.5, 0]);
  });

  it("cuts a mesh without an index by its vertices, as views of its arrays", () => {
    const indexed = gridPart(6);
    const expanded: ModelPart = { ...indexed, index: null, attributes: { position: { array: new Float32Array(corners(indexed).flatMap((corner) => corner.slice(0, 3))), itemSize: 3 } } };
    const pieces = piecesOf(expanded, 20);
    expect(pieces.map(triangles)).toEqual([20, 20, 10]);
    expect(pieces.flatMap(corners)).toEqual(corners(expanded));
    expect(new Set(pieces.map((piece) => piece.attributes.position!.array.buffer)).size).toBe(1);
  });

  it("leaves a mesh within the bound, line sets and meshes drawn many times as they are", () => {
    const grid = gridPart(6);
    for (const part of [grid, { ...grid, kind: "lines" as const }, { ...grid, instances: { matrices: new Float32Array(32), colors: null } }]) {
      expect(piecesOf(part, part === grid ? 50 : 10)).toEqual([part]);
    }
  });

  it("is how a read model's large meshes are handed over, its vertex count still the file's", () => {
    // A 200 × 200 grid: 79,202 triangles, over one piece's bound.
    const lines: string[] = [];
    for (let y = 0; y < 200; y++) for (let x = 0; x < 200; x++) lines.push(`v ${x} ${y} 0`);
    for (let y = 0; y < 199; y++) for (let x = 0; x < 199; x++) lines.push(`f ${y * 200 + x + 1} ${y * 200 + x + 2} ${(y + 1) * 200 + x + 2} ${(y + 1) * 200 + x + 1}`);
    const model = parseModel("obj", new TextEncoder().encode(lines.join("\n")).buffer as ArrayBuffer);
    expect(model.vertices).toBe(40_000);
    expect(model.parts.map(triangles)).toEqual([PIECE_TRIANGLES, 79_202 - PIECE_TRIANGLES]);
    // Normals were worked out over the whole surface: the seam's vertices face +z in both pieces.
    expect(model.parts.every((part) => Array.from(part.attributes.normal!.array).every((value, i) => Math.abs(value - (i % 3 === 2 ? 1 : 0)) < 1e-6))).toBe(true);
    // Handed to the page, the pieces are drawn with one material, made once, as the whole was.
    const [first, second] = objectOf(structuredClone(model, { transfer: buffersOf(model) })).children as Mesh[];
    expect(second!.material).toBe(first!.material);
  }, 30_000);
});
