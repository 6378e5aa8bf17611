// The scene drawn on demand, a bounded share of its triangles a frame. Under software GL the
// page's thread draws every triangle itself, so a model of a million triangles drawn in one
// frame holds the page for seconds; drawn as passes of several frames it holds it for a bounded
// time each. A pass draws into the renderer's own canvas, which is kept out of the page, from one
// place of the camera; only a finished pass is copied to the canvas that is shown, so the view
// never shows a model in part. Moves of the camera during a pass are drawn by the next one.
// Before the first pass, a frame of its own draws one triangle with each of the scene's
// materials: software GL builds a shader's machine code at its first draw, not when the program
// is linked, and that build (hundreds of ms) would otherwise fall in the first pass's frame beside
// a whole piece.
import { InstancedMesh, Line, Mesh, Points, type Material, type Object3D, type PerspectiveCamera, type Scene, type WebGLRenderer } from "three";

import { PIECE_TRIANGLES } from "./modelPieces";

/** The most triangles one frame of a pass draws, unless one object alone holds more: one piece
 * of a cut mesh. In software GL one such piece took about 20 ms to draw on a busy machine, two
 * 40–110 ms and four 0.3–2 s (the rasterizer's work grows faster than the triangles it is given). */
export const FRAME_TRIANGLES = PIECE_TRIANGLES;

/** What the planning needs of an object of the model. */
export interface Drawable {
  /** Triangles (lines' or points' vertices) it draws. */
  cost: number;
  transparent: boolean;
}

/** The objects of each frame of a pass, by their place in `objects`: the opaque ones in order, as
 * many a frame as fit in `budget`, and every transparent one in the last frame, where three.js
 * sorts them by depth among themselves as it did when the scene was drawn at once. */
export function framesOf(objects: Drawable[], budget = FRAME_TRIANGLES): number[][] {
  const frames: number[][] = [];
  let frame: number[] = [];
  let cost = 0;
  objects.forEach((object, at) => {
    if (object.transparent) return;
    if (frame.length > 0 && cost + object.cost > budget) {
      frames.push(frame);
      frame = [];
      cost = 0;
    }
    frame.push(at);
    cost += object.cost;
  });
  frame.push(...objects.flatMap((object, at) => (object.transparent ? [at] : [])));
  if (frame.length > 0 || frames.length === 0) frames.push(frame);
  return frames;
}

/** The place of the first object drawn with each of `materials` (an object's material or list of
 * them, compared as they are): the objects the frame that readies the shaders draws. */
export function firstOfEach(materials: unknown[]): number[] {
  const seen = new Set<unknown>();
  return materials.flatMap((material, at) => {
    if (seen.has(material)) return [];
    seen.add(material);
    return [at];
  });
}

// The fewest vertices an object draws with: one triangle, line or point.
function leastOf(object: Object3D): number {
  return object instanceof Mesh ? 3 : object instanceof Line ? 2 : 1;
}

function drawableOf(object: Mesh | Line | Points): Drawable {
  const geometry = object.geometry;
  const vertices = geometry.index ? geometry.index.count : geometry.getAttribute("position")?.count ?? 0;
  const copies = object instanceof InstancedMesh ? object.count : 1;
  const materials: Material[] = Array.isArray(object.material) ? object.material : [object.material];
  return { cost: (object instanceof Mesh ? vertices / 3 : vertices) * copies, transparent: materials.some((material) => material.transparent) };
}

/** Draws `scene` in passes as the camera asks; `shown` is called with the canvas of each finished
 * pass (still to be copied in the same turn) and the triangles the pass drew. */
export class PassDrawer {
  private readonly objects: (Mesh | Line | Points)[] = [];
  private readonly frames: Object3D[][];
  /** The objects whose shaders are still to be readied, each by drawing one triangle of it. */
  private unready: (Mesh | Line | Points)[];
  private readonly passCamera: PerspectiveCamera;
  private frame = -1;
  private triangles = 0;
  private again = false;
  private waiting = 0;

  constructor(
    private readonly renderer: WebGLRenderer,
    private readonly scene: Scene,
    private readonly camera: PerspectiveCamera,
    private readonly shown: (canvas: HTMLCanvasElement, triangles: number) => void,
  ) {
    const drawables: Drawable[] = [];
    scene.traverse((object) => {
      if (object instanceof Mesh || object instanceof Line || object instanceof Points) {
        this.objects.push(object);
        drawables.push(drawableOf(object));
      }
    });
    this.frames = framesOf(drawables).map((frame) => frame.map((at) => this.objects[at]!));
    this.unready = firstOfEach(this.objects.map((object) => object.material)).map((at) => this.objects[at]!);
    this.passCamera = camera.clone();
    // Each frame adds to what the pass drew before it; its first frame clears.
    renderer.autoClear = false;
  }

  /** Draws the scene as the camera now sees it: a pass starts, or follows the one under way. */
  request(): void {
    if (this.frame >= 0) {
      this.again = true;
      return;
    }
    this.passCamera.copy(this.camera);
    this.frame = 0;
    this.triangles = 0;
    this.waiting = requestAnimationFrame(this.step);
  }

  dispose(): void {
    cancelAnimationFrame(this.waiting);
    this.frame = -1;
  }

  // Draws one triangle (line, point) of each of `objects` alone, which the pass's first frame
  // clears. A mesh drawn in groups readies its first group's material here; the others, most often
  // of the same kind and so of the same program, are readied by the pass if not.
  private ready(objects: (Mesh | Line | Points)[]): void {
    const ranges = objects.map((object) => ({ ...object.geometry.drawRange }));
    for (const object of this.objects) object.visible = false;
    for (const object of objects) {
      object.visible = true;
      object.geometry.setDrawRange(0, leastOf(object));
    }
    this.renderer.render(this.scene, this.passCamera);
    this.renderer.getContext().flush();
    objects.forEach((object, at) => object.geometry.setDrawRange(ranges[at]!.start, ranges[at]!.count));
  }

  private readonly step = () => {
    if (this.unready.length > 0) {
      this.ready(this.unready);
      this.unready = [];
      this.waiting = requestAnimationFrame(this.step);
      return;
    }
    const drawn = new Set(this.frames[this.frame]);
    for (const object of this.objects) object.visible = drawn.has(object);
    if (this.frame === 0) this.renderer.clear();
    this.renderer.render(this.scene, this.passCamera);
    this.triangles += this.renderer.info.render.triangles;
    // The frame's triangles go to the rasterizer now rather than piling up for the pass's copy.
    this.renderer.getContext().flush();
    this.frame++;
    if (this.frame < this.frames.length) {
      this.waiting = requestAnimationFrame(this.step);
      return;
    }
    for (const object of this.objects) object.visible = true;
    this.frame = -1;
    this.shown(this.renderer.domElement, this.triangles);
    if (this.again) {
      this.again = false;
      this.request();
    }
  };
}
