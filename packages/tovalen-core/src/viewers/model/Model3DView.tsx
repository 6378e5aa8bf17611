// A 3-D model in a scene the user turns, zooms and pans with the orbit controls; the scene is
// drawn only when the controls move, in passes of a bounded share of its triangles a frame
// (modelDrawing), each finished pass copied to the canvas shown. three.js is fetched when a
// model is first shown.
import { useEffect, useState } from "react";
import type { Box3, Object3D, WebGLRenderer } from "three";

import { nextTask } from "../nextTask";
import type { ViewerProps } from "../types";
import { singleUnit } from "../util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "../ViewerFailure";
import { CANVAS_H, CANVAS_W } from "./drawDxf";
import { FixedViewArea } from "./FixedViewArea";
import type { PassDrawer } from "./modelDrawing";
import type { WorkerModel } from "./modelMessages";
import { readModel, type ModelRead } from "./modelReading";

const SIZE = { width: CANVAS_W, height: CANVAS_H };

function extensionOf(path: string): string {
  return path.slice(path.lastIndexOf(".") + 1).toLowerCase();
}

/** The loaded scene with its bounds and its vertex count. */
interface Loaded {
  object: Object3D;
  box: Box3;
  vertices: number;
}

// The model is read, its normals and bounds worked out and its pictures decoded, in a worker; the
// page only wraps the arrays and pictures it is handed.
async function loadObject(extension: string, bytes: ArrayBuffer, three: typeof import("three"), started: (read: ModelRead<unknown>) => void): Promise<Loaded> {
  const read = readModel(extension as WorkerModel, bytes);
  started(read);
  const parts = await read.result;
  const { objectOf } = await import("./modelParts");
  const box = new three.Box3(new three.Vector3().fromArray(parts.box.min), new three.Vector3().fromArray(parts.box.max));
  return { object: objectOf(parts), box, vertices: parts.vertices };
}

export default function Model3DView({ doc, bytes, activeUnitId, onUnitsResolved, renderOverlay }: ViewerProps) {
  const [mount, setMount] = useState<HTMLDivElement | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  // The vertices of the shown model and the triangles its first pass drew, once it is drawn (null before).
  const [shown, setShown] = useState<{ vertices: number; triangles: number } | null>(null);
  const extension = extensionOf(doc.sourcePath);

  useEffect(() => {
    onUnitsResolved([singleUnit("3D 模型", SIZE)]);
  }, [onUnitsResolved]);

  useEffect(() => {
    if (mount === null) return undefined;
    let current = true;
    let cleanUp: (() => void) | undefined;
    let reading: ModelRead<unknown> | undefined;
    setShown(null);
    setFailure(null);
    const build = async () => {
      const three = await import("three");
      const { OrbitControls } = await import("three/examples/jsm/controls/OrbitControls.js");
      if (!current) return;
      // The file goes to its worker first, which reads it while the renderer is made. Making the
      // renderer holds the page for hundreds of ms under software GL, as does copying the file
      // for the worker: the page answers between the two.
      const loading = loadObject(extension, bytes, three, (read) => {
        reading = read;
      });
      // A failure is met where the model is awaited, below.
      loading.catch(() => undefined);
      await nextTask();
      if (!current) return;
      const scene = new three.Scene();
      const camera = new three.PerspectiveCamera(50, CANVAS_W / CANVAS_H, 0.01, 10000);
      // Frames of a pass add to the drawing buffer, which therefore outlives each frame; each pass
      // clears it to the scene's background first. The canvas has its size before the context is
      // made, so its buffers are made once, at that size.
      const canvas = document.createElement("canvas");
      canvas.width = CANVAS_W;
      canvas.height = CANVAS_H;
      let renderer: WebGLRenderer;
      try {
        renderer = new three.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
      } catch (error) {
        // Without WebGL the view fails; the read it began is of no use.
        reading?.cancel();
        throw error;
      }
      renderer.setClearColor(new three.Color(0x1a1a1a), 1);
      // A read ended by the view's moving on never answers: the renderer goes with the view.
      cleanUp = () => renderer.dispose();
      scene.add(new three.AmbientLight(0xffffff, 0.6));
      const light = new three.DirectionalLight(0xffffff, 0.8);
      light.position.set(1, 1, 1);
      scene.add(light);
      let loaded: Loaded;
      try {
        loaded = await loading;
      } catch (error) {
        renderer.dispose();
        throw error;
      }
      if (!current) return;
      const { object, box } = loaded;
      scene.add(object);
      const size = box.isEmpty() ? new three.Vector3() : box.getSize(new three.Vector3());
      const centre = box.isEmpty() ? new three.Vector3() : box.getCenter(new three.Vector3());
      const maxDim = Math.max(size.x, size.y, size.z) || 1;
      camera.position.set(centre.x + maxDim, centre.y + maxDim, centre.z + maxDim);
      camera.lookAt(centre);
      // The canvas shown, and turned by the pointer; the renderer's own stays out of the page.
      const view = document.createElement("canvas");
      view.width = CANVAS_W;
      view.height = CANVAS_H;
      view.className = "block";
      const controls = new OrbitControls(camera, view);
      controls.target.copy(centre);
      controls.update();
      // The shaders are made before the first pass, in parallel where the engine can.
      await renderer.compileAsync(scene, camera);
      if (!current) {
        controls.dispose();
        renderer.dispose();
        return;
      }
      const { PassDrawer: Drawer } = await import("./modelDrawing");
      const drawer: PassDrawer = new Drawer(renderer, scene, camera, (drawn, triangles) => {
        view.getContext("2d")?.drawImage(drawn, 0, 0);
        if (view.parentElement === null) {
          mount.prepend(view);
          setShown({ vertices: loaded.vertices, triangles });
        }
      });
      controls.addEventListener("change", () => drawer.request());
      drawer.request();
      cleanUp = () => {
        drawer.dispose();
        controls.dispose();
        renderer.dispose();
        view.remove();
      };
    };
    build().catch((error: unknown) => {
      if (current) setFailure(failureLine(FAILURE_PREFIXES.model3d, error));
    });
    return () => {
      current = false;
      reading?.cancel();
      cleanUp?.();
    };
  }, [mount, bytes, extension]);

  if (failure !== null) return <ViewerFailure text={failure} />;
  return (
    <FixedViewArea ref={setMount} data-model-view="" data-model-vertices={shown?.vertices} data-model-triangles={shown?.triangles}>
      {shown !== null && activeUnitId !== "" && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, SIZE)}</div>}
    </FixedViewArea>
  );
}
