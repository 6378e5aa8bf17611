import { afterEach, describe, expect, it, vi } from "vitest";
import { Color, InstancedMesh, Light, Mesh, Texture, Vector2, Vector3, type Material, type Object3D, type SpotLight } from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";

import { parseGltf } from "./gltfParse";
import { objectOf } from "./modelParts";

// A decoded picture stands in for the engine's: what matters here is which picture a texture holds.
class Picture {
  constructor(readonly size: number) {}
  close() {}
}

// A GLB made here: a quad with a texture, vertex colours and a second
// primitive of another material under a moved node; beneath it a morphed triangle with its
// target half applied; a skinned triangle whose one bone is turned and lifted; a spot and a
// directional light; a triangle drawn in two places.
function sampleGltf(): ArrayBuffer {
  const chunks: Uint8Array[] = [];
  const views: object[] = [];
  const accessors: object[] = [];
  let length = 0;
  const view = (bytes: Uint8Array) => {
    views.push({ buffer: 0, byteOffset: length, byteLength: bytes.length });
    chunks.push(bytes);
    length += bytes.length + (-bytes.length & 3);
    if (bytes.length % 4) chunks.push(new Uint8Array(-bytes.length & 3));
    return views.length - 1;
  };
  const accessor = (values: number[], type: string, kind: "f" | "u16" | "u8", extra: object = {}) => {
    const array = kind === "f" ? new Float32Array(values) : kind === "u16" ? new Uint16Array(values) : new Uint8Array(values);
    const size = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT4: 16 }[type]!;
    const componentType = { f: 5126, u16: 5123, u8: 5121 }[kind];
    const bounds = type === "VEC3" && kind === "f"
      ? { min: [0, 1, 2].map((k) => Math.min(...values.filter((_, i) => i % 3 === k))), max: [0, 1, 2].map((k) => Math.max(...values.filter((_, i) => i % 3 === k))) }
      : {};
    accessors.push({ bufferView: view(new Uint8Array(array.buffer)), componentType, count: values.length / size, type, ...bounds, ...extra });
    return accessors.length - 1;
  };
  const triangle = () => accessor([0, 0, 0, 1, 0, 0, 0, 1, 0], "VEC3", "f");
  const up = () => accessor([0, 0, 1, 0, 0, 1, 0, 0, 1], "VEC3", "f");
  const quad = {
    POSITION: accessor([0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0], "VEC3", "f"),
    NORMAL: accessor([0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], "VEC3", "f"),
    TEXCOORD_0: accessor([0, 1, 1, 1, 1, 0, 0, 0], "VEC2", "f"),
    COLOR_0: accessor([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 255], "VEC4", "u8", { normalized: true }),
  };
  const quadIndex = accessor([0, 1, 2, 0, 2, 3], "SCALAR", "u16");
  const mark = { POSITION: triangle() };
  const copies = { POSITION: triangle() };
  const copyPlaces = accessor([0, 0, 0, 5, 0, 0], "VEC3", "f");
  const picture = view(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4, 5]));
  const morphed = { POSITION: triangle(), NORMAL: up() };
  const target = { POSITION: accessor([0, 0, 2, 0, 0, 2, 0, 0, 2], "VEC3", "f"), NORMAL: accessor([1, 0, 0, 1, 0, 0, 1, 0, 0], "VEC3", "f") };
  const skinned = {
    POSITION: triangle(),
    NORMAL: accessor([1, 0, 0, 1, 0, 0, 1, 0, 0], "VEC3", "f"),
    JOINTS_0: accessor([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "VEC4", "u8"),
    WEIGHTS_0: accessor([1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0], "VEC4", "f"),
  };
  const inverseBind = accessor([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1], "MAT4", "f");
  const buffer = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    buffer.set(chunk, at);
    at += chunk.length;
  }
  const turn = [0, 0, Math.SQRT1_2, Math.SQRT1_2];
  const gltf = {
    asset: { version: "2.0" },
    scene: 0,
    scenes: [{ nodes: [0, 2, 3, 4, 6] }],
    nodes: [
      { mesh: 0, translation: [1, 2, 3], children: [1] },
      { mesh: 1, rotation: turn, scale: [2, 2, 2], children: [5] },
      { mesh: 2, skin: 0 },
      { translation: [0, 5, 0], rotation: turn },
      { translation: [0, 0, 4], extensions: { KHR_lights_punctual: { light: 0 } } },
      { translation: [0, 1, 0], extensions: { KHR_lights_punctual: { light: 1 } } },
      { mesh: 3, translation: [0, 0, -1], extensions: { EXT_mesh_gpu_instancing: { attributes: { TRANSLATION: copyPlaces } } } },
    ],
    extensionsUsed: ["KHR_lights_punctual", "EXT_mesh_gpu_instancing"],
    extensions: {
      KHR_lights_punctual: {
        lights: [
          { type: "spot", color: [1, 0.5, 0.25], intensity: 3, range: 10, spot: { innerConeAngle: 0.2, outerConeAngle: 0.6 } },
          { type: "directional", intensity: 2 },
        ],
      },
    },
    skins: [{ joints: [3], inverseBindMatrices: inverseBind }],
    meshes: [
      {
        primitives: [
          { attributes: quad, indices: quadIndex, material: 0 },
          { attributes: mark, material: 1 },
        ],
      },
      { primitives: [{ attributes: morphed, targets: [target], material: 1 }], weights: [0.5] },
      { primitives: [{ attributes: skinned }] },
      { primitives: [{ attributes: copies, material: 1 }] },
    ],
    materials: [
      {
        pbrMetallicRoughness: { baseColorTexture: { index: 0 }, metallicFactor: 0.25, roughnessFactor: 0.75, metallicRoughnessTexture: { index: 0 } },
        normalTexture: { index: 0, scale: 0.5 },
        emissiveFactor: [0.1, 0.2, 0.3],
        emissiveTexture: { index: 0 },
        alphaMode: "BLEND",
        doubleSided: true,
      },
      { pbrMetallicRoughness: { baseColorFactor: [1, 0.5, 0, 0.5] }, alphaMode: "MASK", alphaCutoff: 0.3 },
    ],
    textures: [{ source: 0, sampler: 0 }],
    samplers: [{ magFilter: 9728, minFilter: 9728, wrapS: 33071, wrapT: 33648 }],
    images: [{ bufferView: picture, mimeType: "image/png" }],
    accessors,
    bufferViews: views,
    buffers: [{ byteLength: length }],
  };
  return glb(gltf, buffer);
}

// The binary container: a 12-byte header, then the JSON and the buffer as chunks, each padded to 4 bytes.
function glb(gltf: object, buffer: Uint8Array): ArrayBuffer {
  const json = new TextEncoder().encode(JSON.stringify(gltf).padEnd(Math.ceil(JSON.stringify(gltf).length / 4) * 4, " "));
  const out = new Uint8Array(12 + 8 + json.length + 8 + buffer.length);
  const words = new DataView(out.buffer);
  words.setUint32(0, 0x46546c67, true);
  words.setUint32(4, 2, true);
  words.setUint32(8, out.length, true);
  words.setUint32(12, json.length, true);
  words.setUint32(16, 0x4e4f534a, true);
  out.set(json, 20);
  words.setUint32(20 + json.length, buffer.length, true);
  words.setUint32(24 + json.length, 0x004e4942, true);
  out.set(buffer, 28 + json.length);
  return out.buffer;
}

function meshesOf(root: Object3D): Mesh[] {
  const meshes: Mesh[] = [];
  root.updateWorldMatrix(true, true);
  root.traverse((object) => {
    if (object instanceof Mesh) meshes.push(object);
  });
  return meshes;
}

// Rounded past float precision, -0 as 0.
const rounded = (value: number) => Math.round(value * 1e5) / 1e5 + 0;

// Every vertex where it is drawn: morph targets and bones applied, then the mesh's place.
function drawnPositions(mesh: Mesh): number[] {
  const out: number[] = [];
  for (let i = 0; i < mesh.geometry.getAttribute("position").count; i++) out.push(...mesh.getVertexPosition(i, new Vector3()).applyMatrix4(mesh.matrixWorld).toArray());
  return out.map(rounded);
}

const MATERIAL_SETTINGS = ["color", "emissive", "emissiveIntensity", "metalness", "roughness", "normalScale", "transparent", "opacity",
  "alphaTest", "side", "depthWrite", "vertexColors", "flatShading"] as const;
const MAPS = ["map", "normalMap", "emissiveMap", "metalnessMap", "roughnessMap"] as const;

function lookOf(material: Material): Record<string, unknown> {
  const settings = material as unknown as Record<string, unknown>;
  const plain = (value: unknown) => (value instanceof Color || value instanceof Vector2 ? value.toArray() : value);
  const texture = (value: unknown) => {
    if (!(value instanceof Texture)) return value;
    const { flipY, colorSpace, wrapS, wrapT, magFilter, minFilter, channel, generateMipmaps } = value;
    return { picture: (value.image as Picture | null)?.size, flipY, colorSpace, wrapS, wrapT, magFilter, minFilter, channel, generateMipmaps };
  };
  return {
    type: material.type,
    ...Object.fromEntries(MATERIAL_SETTINGS.map((key) => [key, plain(settings[key])])),
    ...Object.fromEntries(MAPS.map((key) => [key, texture(settings[key])])),
  };
}

function drawn(root: Object3D) {
  return meshesOf(root).map((mesh) => ({
    positions: drawnPositions(mesh),
    index: mesh.geometry.getIndex() ? Array.from(mesh.geometry.getIndex()!.array) : null,
    colour: mesh.geometry.getAttribute("color") ? Array.from({ length: 16 }, (_, i) => rounded(mesh.geometry.getAttribute("color").getComponent(i >> 2, i & 3))) : null,
    uv: mesh.geometry.getAttribute("uv") ? Array.from(mesh.geometry.getAttribute("uv").array) : null,
    copies: mesh instanceof InstancedMesh ? Array.from(mesh.instanceMatrix.array) : null,
    looks: (Array.isArray(mesh.material) ? mesh.material : [mesh.material]).map(lookOf),
  }));
}

// Each light as the renderer uses it: its kind and settings, where it is and what it shines at.
function lit(root: Object3D) {
  const lights: object[] = [];
  root.updateWorldMatrix(true, true);
  root.traverse((object) => {
    if (!(object instanceof Light)) return;
    const { type, color, intensity, distance, decay, angle, penumbra } = object as SpotLight;
    const at = (place: Object3D) => new Vector3().setFromMatrixPosition(place.matrixWorld).toArray().map(rounded);
    const target = (object as SpotLight).target;
    lights.push({ type, color: color.toArray(), intensity, distance, decay, angle, penumbra, at: at(object), target: target ? at(target) : null });
  });
  return lights;
}

describe("a glTF read in the worker", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("is drawn as the loader on the page draws it: places, indices, colours, materials and their maps", async () => {
    vi.stubGlobal("self", globalThis);
    vi.stubGlobal("ImageBitmap", Picture);
    vi.stubGlobal("createImageBitmap", async (blob: Blob) => new Picture(blob.size));
    // Where the engine lets it, the page's loader decodes its pictures as the worker does.
    const pageScene = (await new GLTFLoader().parseAsync(sampleGltf(), "")).scene;
    const page = drawn(pageScene);
    // The worker runs under the engine's user agent, for which the loader would make <img> textures.
    vi.stubGlobal("navigator", { userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Safari/605.1.15" });
    const parts = await parseGltf(sampleGltf());
    const worker = drawn(objectOf(parts));
    expect(worker).toEqual(page);
    expect(lit(objectOf(parts))).toEqual(lit(pageScene));

    // What the comparison rests on: the scene holds what the file says, drawn at rest.
    expect(page).toHaveLength(5);
    const [plate, mark, morph, skin, copies] = page;
    expect(plate!.positions.slice(0, 6)).toEqual([1, 2, 3, 3, 2, 3]);
    expect(plate!.colour!.slice(8, 12)).toEqual([0, 0, 1, rounded(128 / 255)]);
    expect(plate!.looks[0]).toMatchObject({ type: "MeshStandardMaterial", metalness: 0.25, roughness: 0.75, transparent: true, side: 2, vertexColors: true });
    expect(plate!.looks[0]!.map).toEqual({ picture: 13, flipY: false, colorSpace: "srgb", wrapS: 1001, wrapT: 1002, magFilter: 1003, minFilter: 1003, channel: 0, generateMipmaps: false });
    expect(mark!.looks[0]).toMatchObject({ alphaTest: 0.3, transparent: false, map: null });
    // The triangle turned a quarter about z, doubled, lifted by half its target's 2 along z.
    expect(morph!.positions).toEqual([1, 2, 5, 1, 4, 5, -1, 2, 5]);
    // The bone's inverse bind lowers by 1, then it turns a quarter about z and lifts by 5.
    expect(skin!.positions).toEqual([1, 5, 0, 1, 6, 0, 0, 5, 0]);
    // The last triangle is drawn twice, the second copy 5 along x.
    expect(copies!.copies!.filter((_, i) => i % 16 >= 12)).toEqual([0, 0, 0, 1, 5, 0, 0, 1]);
    // Normals as the renderer moves them: the plate's as they are, the morph target's added at
    // its weight, the skinned one's turned with its bone.
    const normals = meshesOf(objectOf(parts)).map((mesh) => Array.from(mesh.geometry.getAttribute("normal").array.slice(0, 3), rounded));
    expect(normals.slice(0, 4)).toEqual([[0, 0, 1], [0, 0, 1], [0.5, 0, 1], [0, 1, 0]]);
    // The directional light hangs under the turned, doubled node, shining along its -z; the spot
    // light sits 4 up the z axis and shines down it.
    expect(lit(pageScene)).toMatchObject([{ type: "DirectionalLight", at: [-1, 2, 3], target: [-1, 2, 1] },
      { type: "SpotLight", at: [0, 0, 4], target: [0, 0, 3], distance: 10, angle: 0.6 }]);
    // One picture, shared by the four maps of the first material.
    expect(parts.textures).toHaveLength(1);
  });
});
