// A parsed model as plain data: each mesh, line set or point set of the loaded scene as its
// geometry's typed arrays (positions, normals, colours, texture places, indices), its place in
// the scene, the look of its material (its maps' pictures kept once for the whole model), and
// the bounds three.js would otherwise work out on the page at the first draw; beside them the
// lights the file brings. The worker makes these from the loader's scene and hands the arrays
// and pictures over without copying; the page builds the scene back from them, which costs no pass over the
// vertices.
import {
  Box3,
  BufferAttribute,
  BufferGeometry,
  Group,
  InstancedBufferAttribute,
  InstancedMesh,
  Light,
  LineSegments,
  Matrix4,
  Mesh,
  type Material,
  Points,
  Sphere,
  Vector3,
  type Object3D,
} from "three";

import { lightLookOf, lightsOf, type LightLook } from "./modelLights";
import { imagesOf, LookTaker, materialOf, texturesOf, type MaterialLook, type TextureLook } from "./modelLooks";
import { piecesOf } from "./modelPieces";
import { restGeometry } from "./restPose";

export type PartKind = "mesh" | "lines" | "points";

export interface ModelPart {
  kind: PartKind;
  /** Attribute name (position, normal, color, uv…, tangent) → its values and how many make one item. */
  attributes: Record<string, { array: Float32Array; itemSize: number }>;
  index: Uint32Array | null;
  groups: { start: number; count: number; materialIndex: number }[];
  looks: MaterialLook[];
  /** The part's place in the scene, column-major as three.js keeps it. */
  matrix: number[];
  /** A mesh drawn many times: each copy's place within the part (16 numbers a copy) and colour. */
  instances: { matrices: Float32Array; colors: Float32Array | null } | null;
  box: { min: number[]; max: number[] };
  sphere: { center: number[]; radius: number };
}

export interface ModelParts {
  parts: ModelPart[];
  /** The whole scene's bounds, empty (min above max) when nothing was read. */
  box: { min: number[]; max: number[] };
  /** Vertices over all parts as the file gives them (before large meshes are cut into pieces). */
  vertices: number;
  /** The textures the parts' looks name by their place here. */
  textures: TextureLook[];
  /** The lights the file brings. */
  lights: LightLook[];
}

function floatArray(attribute: BufferAttribute): Float32Array {
  // Interleaved or non-float attributes are read out value by value; the loaders' own are plain floats.
  if (attribute.array instanceof Float32Array && !attribute.normalized) return attribute.array;
  const out = new Float32Array(attribute.count * attribute.itemSize);
  for (let i = 0; i < attribute.count; i++) for (let k = 0; k < attribute.itemSize; k++) out[i * attribute.itemSize + k] = attribute.getComponent(i, k);
  return out;
}

// The attributes the materials draw with: a mesh's second to fourth texture places serve maps
// that name them, tangents its normal map.
const ATTRIBUTES = ["position", "normal", "color", "uv", "uv1", "uv2", "uv3", "tangent"];

function partOf(object: Mesh | LineSegments | Points, looks: LookTaker): ModelPart {
  const geometry = object instanceof Mesh ? restGeometry(object) : (object.geometry as BufferGeometry);
  const kind: PartKind = object instanceof Mesh ? "mesh" : object instanceof LineSegments ? "lines" : "points";
  if (kind === "mesh" && !geometry.getAttribute("normal")) geometry.computeVertexNormals();
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  const attributes: ModelPart["attributes"] = {};
  for (const name of ATTRIBUTES) {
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
    looks: materials.map((material) => looks.look(material)),
    matrix: object.matrixWorld.toArray(),
    instances: object instanceof InstancedMesh
      ? { matrices: Float32Array.from(object.instanceMatrix.array), colors: object.instanceColor ? Float32Array.from(object.instanceColor.array) : null }
      : null,
    box: { min: box.min.toArray(), max: box.max.toArray() },
    sphere: { center: sphere.center.toArray(), radius: sphere.radius },
  };
}

/** The parts of a loaded scene, with its bounds worked out here (in the worker). */
export function partsOf(root: Object3D): ModelParts {
  const parts: ModelPart[] = [];
  const looks = new LookTaker();
  const lights: LightLook[] = [];
  root.updateWorldMatrix(true, true);
  root.traverse((object) => {
    if (object instanceof Mesh || object instanceof LineSegments || object instanceof Points) parts.push(partOf(object, looks));
    const light = object instanceof Light ? lightLookOf(object) : null;
    if (light) lights.push(light);
  });
  const box = new Box3().setFromObject(root);
  const vertices = parts.reduce((sum, part) => sum + (part.attributes.position?.array.length ?? 0) / 3, 0);
  // Large meshes are handed over cut into pieces, each drawn on its own (modelPieces).
  return { parts: parts.flatMap((part) => piecesOf(part)), box: { min: box.min.toArray(), max: box.max.toArray() }, vertices, textures: looks.textures, lights };
}

/** The buffers and pictures of `parts`, to be handed over rather than copied. */
export function buffersOf({ parts, textures }: ModelParts): Transferable[] {
  const buffers = new Set<Transferable>(imagesOf(textures));
  for (const part of parts) {
    for (const { array } of Object.values(part.attributes)) buffers.add(array.buffer as ArrayBuffer);
    if (part.index) buffers.add(part.index.buffer as ArrayBuffer);
    for (const array of [part.instances?.matrices, part.instances?.colors]) if (array) buffers.add(array.buffer as ArrayBuffer);
  }
  return [...buffers];
}

function instancedOf(geometry: BufferGeometry, material: Material | Material[], { matrices, colors }: NonNullable<ModelPart["instances"]>): InstancedMesh {
  const mesh = new InstancedMesh(geometry, material, matrices.length / 16);
  mesh.instanceMatrix.array.set(matrices);
  if (colors) mesh.instanceColor = new InstancedBufferAttribute(colors, 3);
  return mesh;
}

/** The scene made again from its parts, every bound already set. The pieces of a cut mesh hold
 * the same list of looks (which the structured clone keeps one list) and share its materials, made
 * once: the first frame readies each material's shaders once, however many pieces draw with it. */
export function objectOf({ parts, textures, lights }: ModelParts): Group {
  const group = new Group();
  const made = texturesOf(textures);
  const materialsOf = new Map<MaterialLook[], Material[]>();
  for (const part of parts) {
    const geometry = new BufferGeometry();
    for (const [name, { array, itemSize }] of Object.entries(part.attributes)) geometry.setAttribute(name, new BufferAttribute(array, itemSize));
    if (part.index) geometry.setIndex(new BufferAttribute(part.index, 1));
    for (const { start, count, materialIndex } of part.groups) geometry.addGroup(start, count, materialIndex);
    geometry.boundingBox = new Box3(new Vector3().fromArray(part.box.min), new Vector3().fromArray(part.box.max));
    geometry.boundingSphere = new Sphere(new Vector3().fromArray(part.sphere.center), part.sphere.radius);
    let materials = materialsOf.get(part.looks);
    if (materials === undefined) {
      materials = part.looks.map((look) => materialOf(look, made));
      materialsOf.set(part.looks, materials);
    }
    const material = materials.length === 1 ? materials[0]! : materials;
    const object = part.instances ? instancedOf(geometry, material, part.instances)
      : part.kind === "mesh" ? new Mesh(geometry, material) : part.kind === "lines" ? new LineSegments(geometry, material) : new Points(geometry, material);
    object.matrixAutoUpdate = false;
    object.matrix.copy(new Matrix4().fromArray(part.matrix));
    group.add(object);
  }
  for (const light of lightsOf(lights)) group.add(light);
  return group;
}
