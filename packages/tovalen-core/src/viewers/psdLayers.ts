// A Photoshop document's layer tree as the flat list of its leaf layers, and the pixels that
// decoding the document would make, counted from the structure alone.
import { DOCUMENT_PIXEL_LIMIT } from "./pictureBudget";

export interface FlatLayer {
  name: string;
  canvas?: HTMLCanvasElement;
  hidden: boolean;
}

interface Bounds {
  top?: number;
  left?: number;
  bottom?: number;
  right?: number;
}

export interface LayerNode extends Bounds {
  name?: string;
  canvas?: HTMLCanvasElement;
  hidden?: boolean;
  children?: LayerNode[];
  mask?: Bounds;
}

/**
 * The leaf layers in order, bottom-most first: a group (any node with a children list, even an
 * empty one) is replaced by its flattened children; a leaf without a name is "未命名图层".
 */
export function flattenLayers(layers: readonly LayerNode[], out: FlatLayer[] = []): FlatLayer[] {
  for (const layer of layers) {
    if (layer.children !== undefined) {
      flattenLayers(layer.children, out);
      continue;
    }
    const flat: FlatLayer = { name: layer.name ?? "未命名图层", hidden: layer.hidden === true };
    if (layer.canvas !== undefined) flat.canvas = layer.canvas;
    out.push(flat);
  }
  return out;
}

/** Pixels decoded at most for one document: the composite and every layer and mask together. */
export const PSD_PIXEL_LIMIT = DOCUMENT_PIXEL_LIMIT;

const area = ({ top = 0, left = 0, bottom = 0, right = 0 }: Bounds) => Math.max(0, right - left) * Math.max(0, bottom - top);

/** The pixels of the composite image and of every layer and mask of the tree. */
export function decodedPixels(document: { width: number; height: number; children?: LayerNode[] }): number {
  let total = Math.max(0, document.width) * Math.max(0, document.height);
  const visit = (layers: readonly LayerNode[]) => {
    for (const layer of layers) {
      total += area(layer) + (layer.mask ? area(layer.mask) : 0);
      if (layer.children) visit(layer.children);
    }
  };
  visit(document.children ?? []);
  return total;
}

/** The document is too large to decode in the page. */
export class PsdTooLargeError extends Error {
  override name = "PsdTooLargeError";
}

export function checkPixelBudget(document: { width: number; height: number; children?: LayerNode[] }, limit = PSD_PIXEL_LIMIT): void {
  const pixels = decodedPixels(document);
  if (pixels > limit) {
    throw new PsdTooLargeError(
      `图像共 ${pixels} 像素（${document.width}×${document.height} 的画布与各图层合计），超过预览上限 ${limit} 像素`,
    );
  }
}
