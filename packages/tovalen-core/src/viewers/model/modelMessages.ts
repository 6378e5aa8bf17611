// What the page asks the model worker and what it answers.
import type { DxfDrawing } from "./drawDxf";
import type { ModelParts } from "./modelParts";

export type ModelRequest = { kind: WorkerModel | "drawing"; bytes: ArrayBuffer };

export type ModelAnswer =
  | { model: ModelParts }
  | { drawing: DxfDrawing | null }
  | { failure: { name: string; message: string } };

/** The model formats, each read in the worker. */
export type WorkerModel = "obj" | "stl" | "gltf" | "glb";
