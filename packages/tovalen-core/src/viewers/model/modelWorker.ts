// The model and drawing reader off the page's thread: it is sent one file's bytes (a copy) and
// what they are, answers once, and is ended by the page when the view moves on. A model's arrays
// and pictures are handed over, not copied.
import { buffersOf } from "./modelParts";
import { parseDrawing, parsedModel } from "./modelParse";
import type { ModelAnswer, ModelRequest } from "./modelMessages";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ModelRequest>) => void) | null;
  postMessage(answer: ModelAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = async ({ data: request }) => {
  try {
    if (request.kind === "drawing") {
      scope.postMessage({ drawing: parseDrawing(request.bytes) });
    } else {
      const model = await parsedModel(request.kind, request.bytes);
      scope.postMessage({ model }, buffersOf(model));
    }
  } catch (error: unknown) {
    const failure = error instanceof Error ? { name: error.name, message: error.message } : { name: "", message: String(error) };
    scope.postMessage({ failure });
  }
};
