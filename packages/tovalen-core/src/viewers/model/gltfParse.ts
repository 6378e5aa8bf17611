// glTF and GLB models read in the worker by three.js's own loader. Under this engine's Safari-like
// user agent the loader would make its textures with a TextureLoader, an <img> element a worker
// has no document for; here each picture is decoded to an ImageBitmap instead (as the loader does
// in other browsers), which is handed to the page with the arrays. The loader sets the texture
// the right way up itself: a glTF picture's first row is its top, and its textures are not flipped.
import { ImageBitmapLoader } from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";

import { partsOf, type ModelParts } from "./modelParts";

export async function parseGltf(bytes: ArrayBuffer): Promise<ModelParts> {
  const loader = new GLTFLoader().register((parser) => {
    const pictures = new ImageBitmapLoader(parser.options.manager);
    // Colours as they are in the file, not multiplied by their alpha: what an <img> texture gives.
    pictures.setOptions({ premultiplyAlpha: "none" });
    parser.textureLoader = pictures;
    return { name: "tovalen_bitmap_textures" };
  });
  const gltf = await loader.parseAsync(bytes, "");
  return partsOf(gltf.scene);
}
