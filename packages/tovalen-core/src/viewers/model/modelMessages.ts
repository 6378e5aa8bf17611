// What the page asks the model worker and what it answers.
import type { DxfDrawing } from "./drawDxf";
import type { ModelParts } from "./modelParts";

export type ModelRequest = { kind: WorkerModel | "drawing"; bytes: ArrayBuffer };

export type ModelAnswer =
  | { model: ModelParts }
  | { drawing: DxfDrawing | null }
  | { failure: { name: string; message: string } };

/** The model formats read in the worker; glTF stays on the page (its loader makes textures there). */
const WORKER_MODELS = ["obj", "stl"] as const;
export type WorkerModel = (typeof WORKER_MODELS)[number];

export function isWorkerModel(extension: string): extension is WorkerModel {
  return (WORKER_MODELS as readonly string[]).includes(extension);
}
