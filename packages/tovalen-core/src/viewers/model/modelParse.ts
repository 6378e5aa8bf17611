// What the model worker does with a file's bytes: a model read by three.js's own loader into the
// parts the page draws (glTF and GLB in gltfParse), and a DXF drawing read by dxf-parser into
// the entities the drawing view strokes (plain data, nothing of the parser's own).
import DxfParser from "dxf-parser";
import { BufferAttribute, BufferGeometry, Mesh, MeshPhongMaterial, MeshStandardMaterial } from "three";
import { OBJLoader } from "three/examples/jsm/loaders/OBJLoader.js";
import { STLLoader } from "three/examples/jsm/loaders/STLLoader.js";

import type { DxfDrawing, DxfEntity } from "./drawDxf";
import type { WorkerModel } from "./modelMessages";
import { parseGltf } from "./gltfParse";
import { partsOf, type ModelParts } from "./modelParts";
import { readPlainObj } from "./plainObj";

/** Any model; a glTF's pictures are decoded as they come, so its parts come later. */
export async function parsedModel(extension: WorkerModel, bytes: ArrayBuffer): Promise<ModelParts> {
  return extension === "gltf" || extension === "glb" ? parseGltf(bytes) : parseModel(extension, bytes);
}

export function parseModel(extension: "obj" | "stl", bytes: ArrayBuffer): ModelParts {
  if (extension === "stl") {
    const geometry = new STLLoader().parse(bytes);
    return partsOf(new Mesh(geometry, new MeshStandardMaterial({ color: 0x8899aa, vertexColors: geometry.hasAttribute("color") })));
  }
  const plain = readPlainObj(new Uint8Array(bytes));
  if (plain === null) return partsOf(new OBJLoader().parse(new TextDecoder("utf-8").decode(bytes)));
  // The loader's own material for a file without materials; the shared vertices' normals are
  // smoothed over the faces around them (worked out by partsOf).
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(plain.positions, 3));
  if (plain.colors) geometry.setAttribute("color", new BufferAttribute(plain.colors, 3));
  geometry.setIndex(new BufferAttribute(plain.index, 1));
  return partsOf(new Mesh(geometry, new MeshPhongMaterial({ flatShading: plain.flat, vertexColors: plain.colors !== null })));
}

function entityOf({ type, vertices, shape, center, radius, startAngle, endAngle }: DxfEntity): DxfEntity {
  return {
    type,
    ...(vertices && { vertices: vertices.map(({ x, y }) => ({ x, y })) }),
    ...(shape !== undefined && { shape }),
    ...(center && { center: { x: center.x, y: center.y } }),
    ...(radius !== undefined && { radius }),
    ...(startAngle !== undefined && { startAngle }),
    ...(endAngle !== undefined && { endAngle }),
  };
}

/** The drawing's entities as the view draws them; null when the parser finds no drawing. */
export function parseDrawing(bytes: ArrayBuffer): DxfDrawing | null {
  const drawing = new DxfParser().parseSync(new TextDecoder("utf-8").decode(bytes)) as DxfDrawing | null;
  if (!drawing) return null;
  return { entities: (drawing.entities ?? []).map(entityOf) };
}
