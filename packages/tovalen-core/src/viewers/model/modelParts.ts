// A parsed model as plain data: each mesh, line set or point set of the loaded scene as its
// geometry's typed arrays (positions, normals, colours, texture places, indices), its place in
// the scene, the look of its material, and the bounds three.js would otherwise work out on the
// page at the first draw. The worker makes these from the loader's scene and hands the arrays
// over without copying; the page builds the scene back from them, which costs no pass over the
// vertices.
import {
  Box3,
  BufferAttribute,
  BufferGeometry,
  Group,
  LineBasicMaterial,
  LineSegments,
  Material,
  Matrix4,
  Mesh,
  MeshPhongMaterial,
  MeshStandardMaterial,
  Points,
  PointsMaterial,
  Sphere,
  Vector3,
  type Object3D,
} from "three";

export type PartKind = "mesh" | "lines" | "points";

/** What the page needs of a material to make it again. */
export interface MaterialLook {
  shading: "phong" | "standard" | "line" | "points";
  color: number;
  flatShading: boolean;
  vertexColors: boolean;
  /** Points only: their size, and whether it shrinks with distance. */
  size: number;
  sizeAttenuation: boolean;
}

export interface ModelPart {
  kind: PartKind;
  /** Attribute name (position, normal, color, uv) → its values and how many make one item. */
  attributes: Record<string, { array: Float32Array; itemSize: number }>;
  index: Uint32Array | null;
  groups: { start: number; count: number; materialIndex: number }[];
  looks: MaterialLook[];
  /** The part's place in the scene, column-major as three.js keeps it. */
  matrix: number[];
  box: { min: number[]; max: number[] };
  sphere: { center: number[]; radius: number };
}

export interface ModelParts {
  parts: ModelPart[];
  /** The whole scene's bounds, empty (min above max) when nothing was read. */
  box: { min: number[]; max: number[] };
  /** Vertices over all parts, as drawn. */
  vertices: number;
}

function lookOf(material: Material): MaterialLook {
  const m = material as Material & { color?: { getHex(): number }; flatShading?: boolean; size?: number; sizeAttenuation?: boolean };
  const shading = material instanceof LineBasicMaterial ? "line" : material instanceof PointsMaterial ? "points"
    : material instanceof MeshStandardMaterial ? "standard" : "phong";
  return {
    shading,
    color: m.color?.getHex() ?? 0xffffff,
    flatShading: m.flatShading === true,
    vertexColors: material.vertexColors,
    size: m.size ?? 1,
    sizeAttenuation: m.sizeAttenuation ?? true,
  };
}

function floatArray(attribute: BufferAttribute): Float32Array {
  // Interleaved or non-float attributes are read out value by value; the loaders' own are plain floats.
  if (attribute.array instanceof Float32Array && !attribute.normalized) return attribute.array;
  const out = new Float32Array(attribute.count * attribute.itemSize);
  for (let i = 0; i < attribute.count; i++) for (let k = 0; k < attribute.itemSize; k++) out[i * attribute.itemSize + k] = attribute.getComponent(i, k);
  return out;
}

function partOf(object: Mesh | LineSegments | Points): ModelPart {
  const geometry = object.geometry as BufferGeometry;
  const kind: PartKind = object instanceof Mesh ? "mesh" : object instanceof LineSegments ? "lines" : "points";
  if (kind === "mesh" && !geometry.getAttribute("normal")) geometry.computeVertexNormals();
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  const attributes: ModelPart["attributes"] = {};
  for (const name of ["position", "normal", "color", "uv"]) {
    const attribute = geometry.getAttribute(name) as BufferAttribute | undefined;
    if (attribute) attributes[name] = { array: floatArray(attribute), itemSize: attribute.itemSize };
  }
  const index = geometry.getIndex();
  const materials = Array.isArray(object.material) ? object.material : [object.material];
  const box = geometry.boundingBox!;
  const sphere = geometry.boundingSphere!;
  object.updateWorldMatrix(true, false);
  return {
    kind,
    attributes,
    index: index === null ? null : Uint32Array.from(index.array),
    groups: geometry.groups.map(({ start, count, materialIndex }) => ({ start, count, materialIndex: materialIndex ?? 0 })),
    looks: materials.map(lookOf),
    matrix: object.matrixWorld.toArray(),
    box: { min: box.min.toArray(), max: box.max.toArray() },
    sphere: { center: sphere.center.toArray(), radius: sphere.radius },
  };
}

/** The parts of a loaded scene, with its bounds worked out here (in the worker). */
export function partsOf(root: Object3D): ModelParts {
  const parts: ModelPart[] = [];
  root.updateWorldMatrix(true, true);
  root.traverse((object) => {
    if (object instanceof Mesh || object instanceof LineSegments || object instanceof Points) parts.push(partOf(object));
  });
  const box = new Box3().setFromObject(root);
  const vertices = parts.reduce((sum, part) => sum + (part.attributes.position?.array.length ?? 0) / 3, 0);
  return { parts, box: { min: box.min.toArray(), max: box.max.toArray() }, vertices };
}

/** The buffers of `parts`, to be handed over rather than copied. */
export function buffersOf({ parts }: ModelParts): ArrayBuffer[] {
  const buffers = new Set<ArrayBuffer>();
  for (const part of parts) {
    for (const { array } of Object.values(part.attributes)) buffers.add(array.buffer as ArrayBuffer);
    if (part.index) buffers.add(part.index.buffer as ArrayBuffer);
  }
  return [...buffers];
}

function materialOf(look: MaterialLook): Material {
  const { color, vertexColors } = look;
  if (look.shading === "line") return new LineBasicMaterial({ color, vertexColors });
  if (look.shading === "points") return new PointsMaterial({ color, vertexColors, size: look.size, sizeAttenuation: look.sizeAttenuation });
  const options = { color, vertexColors, flatShading: look.flatShading };
  return look.shading === "standard" ? new MeshStandardMaterial(options) : new MeshPhongMaterial(options);
}

/** The scene made again from its parts, every bound already set. */
export function objectOf({ parts }: ModelParts): Group {
  const group = new Group();
  for (const part of parts) {
    const geometry = new BufferGeometry();
    for (const [name, { array, itemSize }] of Object.entries(part.attributes)) geometry.setAttribute(name, new BufferAttribute(array, itemSize));
    if (part.index) geometry.setIndex(new BufferAttribute(part.index, 1));
    for (const { start, count, materialIndex } of part.groups) geometry.addGroup(start, count, materialIndex);
    geometry.boundingBox = new Box3(new Vector3().fromArray(part.box.min), new Vector3().fromArray(part.box.max));
    geometry.boundingSphere = new Sphere(new Vector3().fromArray(part.sphere.center), part.sphere.radius);
    const materials = part.looks.map(materialOf);
    const material = materials.length === 1 ? materials[0]! : materials;
    const object = part.kind === "mesh" ? new Mesh(geometry, material) : part.kind === "lines" ? new LineSegments(geometry, material) : new Points(geometry, material);
    object.matrixAutoUpdate = false;
    object.matrix.copy(new Matrix4().fromArray(part.matrix));
    group.add(object);
  }
  return group;
}
