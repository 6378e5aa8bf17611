// A 3-D model in a scene the user turns, zooms and pans with the orbit controls; the scene is
// drawn only when the controls move. three.js is fetched when a model is first shown.
import { useEffect, useState } from "react";
import type { Box3, Object3D } from "three";

import type { ViewerProps } from "../types";
import { singleUnit } from "../util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "../ViewerFailure";
import { CANVAS_H, CANVAS_W } from "./drawDxf";
import { FixedViewArea } from "./FixedViewArea";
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
  // The vertices of the shown model, once it is drawn (null before).
  const [shown, setShown] = useState<number | null>(null);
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
      const scene = new three.Scene();
      scene.background = new three.Color(0x1a1a1a);
      const camera = new three.PerspectiveCamera(50, CANVAS_W / CANVAS_H, 0.01, 10000);
      const renderer = new three.WebGLRenderer({ antialias: true });
      renderer.setSize(CANVAS_W, CANVAS_H);
      // A read ended by the view's moving on never answers: the renderer goes with the view.
      cleanUp = () => renderer.dispose();
      scene.add(new three.AmbientLight(0xffffff, 0.6));
      const light = new three.DirectionalLight(0xffffff, 0.8);
      light.position.set(1, 1, 1);
      scene.add(light);
      let loaded: Loaded;
      try {
        loaded = await loadObject(extension, bytes, three, (read) => {
          reading = read;
        });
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
      const controls = new OrbitControls(camera, renderer.domElement);
      controls.target.copy(centre);
      controls.update();
      const draw = () => renderer.render(scene, camera);
      controls.addEventListener("change", draw);
      draw();
      mount.prepend(renderer.domElement);
      cleanUp = () => {
        controls.dispose();
        renderer.dispose();
        renderer.domElement.remove();
      };
      setShown(loaded.vertices);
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
    <FixedViewArea ref={setMount} data-model-view="" data-model-vertices={shown ?? undefined}>
      {shown !== null && activeUnitId !== "" && <div className="pointer-events-none absolute inset-0">{renderOverlay(activeUnitId, SIZE)}</div>}
    </FixedViewArea>
  );
}
