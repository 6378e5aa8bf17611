import { afterEach, describe, expect, it, vi } from "vitest";
import { BufferAttribute, BufferGeometry, LineSegments, LineBasicMaterial, Mesh, MeshPhongMaterial, PerspectiveCamera, Scene, type Object3D, type WebGLRenderer } from "three";

import { firstOfEach, framesOf, PassDrawer } from "./modelDrawing";

const opaque = (cost: number) => ({ cost, transparent: false });
const clear = (cost: number) => ({ cost, transparent: true });

it("plans each frame of a pass within its budget, every object once, the transparent ones together last", () => {
  for (const [objects, frames] of [
    // Pieces of a cut mesh, two a frame.
    [[opaque(4), opaque(4), opaque(4), opaque(4), opaque(2)], [[0, 1], [2, 3], [4]]],
    // An object over the budget is drawn in a frame of its own.
    [[opaque(1), opaque(20), opaque(1)], [[0], [1], [2]]],
    // The transparent ones join the last frame whatever their cost.
    [[clear(6), opaque(5), opaque(5), clear(3)], [[1], [2, 0, 3]]],
    [[clear(30)], [[0]]],
    // A scene with nothing to draw still has its frame, which clears to the background.
    [[], [[]]],
  ] as const) {
    expect(framesOf([...objects], 8)).toEqual(frames);
  }
});

it("readies each material once, by the first object drawn with it", () => {
  const a = {};
  const b = [{}, {}];
  expect(firstOfEach([a, a, b, a, b, {}])).toEqual([0, 2, 5]);
  expect(firstOfEach([])).toEqual([]);
});

describe("a scene drawn in passes", () => {
  // Each frame's drawing, as what the renderer was asked: a clear, or each visible object's name
  // and the vertices of it drawn.
  const frames: string[][] = [];
  const queued: FrameRequestCallback[] = [];
  const renderer = {
    autoClear: true,
    info: { render: { triangles: 0 } },
    domElement: {},
    getContext: () => ({ flush: () => undefined }),
    clear: () => frames.at(-1)!.push("clear"),
    render(scene: Scene) {
      let triangles = 0;
      scene.traverse((object: Object3D) => {
        if (!(object instanceof Mesh || object instanceof LineSegments) || !object.visible) return;
        const { start, count } = object.geometry.drawRange;
        const drawn = Math.min(count, object.geometry.index!.count - start);
        frames.at(-1)!.push(`${object.name} ${drawn}`);
        triangles += object instanceof Mesh ? drawn / 3 : 0;
      });
      this.info.render.triangles = triangles;
    },
  };
  const runFrames = () => {
    while (queued.length > 0) {
      frames.push([]);
      queued.shift()!(0);
    }
  };

  afterEach(() => {
    vi.unstubAllGlobals();
    frames.length = 0;
  });

  function sceneOf(): Scene {
    const scene = new Scene();
    const phong = new MeshPhongMaterial();
    // Two pieces of one cut mesh (one material), a mesh of its own material and a line set.
    const parts: [string, Object3D][] = [
      ["piece1", new Mesh(geometryOf(65_536 * 3), phong)],
      ["piece2", new Mesh(geometryOf(30 * 3), phong)],
      ["other", new Mesh(geometryOf(12 * 3), new MeshPhongMaterial({ flatShading: true }))],
      ["lines", new LineSegments(geometryOf(8), new LineBasicMaterial())],
    ];
    for (const [name, object] of parts) {
      object.name = name;
      scene.add(object);
    }
    return scene;
  }

  function geometryOf(indices: number): BufferGeometry {
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new BufferAttribute(new Float32Array(9), 3));
    geometry.setIndex(new BufferAttribute(new Uint32Array(indices), 1));
    return geometry;
  }

  it("readies every material's shaders in a frame of their own before the first pass, and only then", () => {
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => queued.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    const shown: number[] = [];
    const scene = sceneOf();
    const drawer = new PassDrawer(renderer as unknown as WebGLRenderer, scene, new PerspectiveCamera(), (_canvas, triangles) => shown.push(triangles));
    drawer.request();
    runFrames();
    expect(frames).toEqual([
      // One triangle or line of each material, before anything of the pass.
      ["piece1 3", "other 3", "lines 2"],
      ["clear", "piece1 196608"],
      ["piece2 90", "other 36", "lines 8"],
    ]);
    // The pass drew every triangle once; the readying frame's are not counted.
    expect(shown).toEqual([65_536 + 30 + 12]);
    frames.length = 0;
    drawer.request();
    runFrames();
    expect(frames).toEqual([["clear", "piece1 196608"], ["piece2 90", "other 36", "lines 8"]]);
    expect(shown).toEqual([65_578, 65_578]);
  });
});
