import { describe, expect, it } from "vitest";

import { buffersOf, objectOf } from "./modelParts";
import { parseDrawing, parseModel } from "./modelParse";

const bytesOf = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;

// An n × n grid of vertices in the z = 0 plane, one quad per cell and no normals, as a scan is written.
function gridObj(n: number, colours = false): string {
  const lines: string[] = [];
  for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) lines.push(`v ${x} ${y} 0${colours ? " 1 0 0" : ""}`);
  for (let y = 0; y < n - 1; y++) {
    for (let x = 0; x < n - 1; x++) {
      const a = y * n + x + 1;
      lines.push(`f ${a} ${a + 1} ${a + n + 1} ${a + n}`);
    }
  }
  return lines.join("\n");
}

const CUBE_STL = ["solid c", ...[[0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 0, 1, 1, 0, 1, 0, 1, 1]].flatMap((v) => [
  "facet normal 0 0 1", "outer loop", `vertex ${v[0]} ${v[1]} ${v[2]}`, `vertex ${v[3]} ${v[4]} ${v[5]}`, `vertex ${v[6]} ${v[7]} ${v[8]}`, "endloop", "endfacet",
]), "endsolid c"].join("\n");

describe("a model read into plain parts", () => {
  it("triangulates an OBJ grid's quads, works out its normals and bounds, and keeps vertex colours", () => {
    for (const colours of [false, true]) {
      const model = parseModel("obj", bytesOf(gridObj(4, colours)));
      expect(model.parts).toHaveLength(1);
      const [part] = model.parts;
      expect(part!.kind).toBe("mesh");
      // The grid's vertices shared by the triangles around them.
      expect(model.vertices).toBe(4 * 4);
      expect(part!.index).toHaveLength(3 * 3 * 2 * 3);
      // A flat grid's faces, wound counter-clockwise seen from +z, all face +z.
      const normals = Array.from(part!.attributes.normal!.array);
      expect(normals.filter((_, i) => i % 3 === 2).every((z) => Math.abs(z - 1) < 1e-6)).toBe(true);
      expect(model.box).toEqual({ min: [0, 0, 0], max: [3, 3, 0] });
      expect(part!.sphere.center).toEqual([1.5, 1.5, 0]);
      expect(part!.looks[0]!.values.vertexColors).toBe(colours);
      expect(part!.attributes.color === undefined).toBe(!colours);
    }
  });

  it("reads OBJ lines as a line set and an STL as one mesh with its facets' vertices", () => {
    const lines = parseModel("obj", bytesOf("v 0 0 0\nv 2 0 0\nv 2 4 0\nl 1 2 3\n"));
    expect(lines.parts.map((part) => part.kind)).toEqual(["lines"]);
    expect(lines.box).toEqual({ min: [0, 0, 0], max: [2, 4, 0] });
    const stl = parseModel("stl", bytesOf(CUBE_STL));
    expect(stl.parts.map((part) => [part.kind, part.attributes.position!.array.length / 3])).toEqual([["mesh", 6]]);
    expect(stl.box).toEqual({ min: [0, 0, 0], max: [1, 1, 1] });
  });

  it("hands every array over once and is made again on the page with the bounds already set", () => {
    const model = parseModel("obj", bytesOf(gridObj(3)));
    const buffers = buffersOf(model);
    expect(buffers).toHaveLength(new Set(buffers).size);
    expect(buffers.length).toBeGreaterThanOrEqual(2);
    // What the worker posts survives the structured clone with its arrays transferred.
    const { parts } = structuredClone(model, { transfer: buffers });
    expect(model.parts[0]!.attributes.position!.array.length).toBe(0);
    const group = objectOf({ ...model, parts });
    const mesh = group.children[0] as import("three").Mesh;
    expect(mesh.geometry.getAttribute("position").count).toBe(3 * 3);
    expect(mesh.geometry.getIndex()?.count).toBe(2 * 2 * 2 * 3);
    expect(mesh.geometry.boundingSphere?.radius).toBeCloseTo(Math.SQRT2);
    expect(mesh.geometry.boundingBox?.max.toArray()).toEqual([2, 2, 0]);
  });
});

describe("a DXF drawing read into plain entities", () => {
  it("keeps what the drawing view draws and nothing of the parser's own", () => {
    const dxf = ["0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "100", "21", "50",
      "0", "ARC", "8", "0", "10", "50", "20", "25", "40", "10", "50", "0", "51", "90", "0", "ENDSEC", "0", "EOF"].join("\n");
    const drawing = parseDrawing(bytesOf(dxf));
    expect(drawing).toEqual({
      entities: [
        { type: "LINE", vertices: [{ x: 0, y: 0 }, { x: 100, y: 50 }] },
        { type: "ARC", center: { x: 50, y: 25 }, radius: 10, startAngle: 0, endAngle: Math.PI / 2 },
      ],
    });
  });
});
