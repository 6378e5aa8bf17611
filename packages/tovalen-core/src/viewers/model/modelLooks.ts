// A material's look and its textures as plain data, to be made again on the page. The worker
// takes every own setting of the loader's material (numbers, flags, names of modes; colours and
// vectors as their arrays; maps as places in the model's list of textures), so whatever the
// loader set is drawn as it would have been; each texture keeps its picture, an ImageBitmap
// handed over with the arrays, and its own settings (colour space, wrapping, filters, channel,
// offset and repeat).
import {
  LineBasicMaterial,
  Material,
  MeshBasicMaterial,
  MeshLambertMaterial,
  MeshPhongMaterial,
  MeshPhysicalMaterial,
  MeshStandardMaterial,
  PointsMaterial,
  Texture,
} from "three";

/** A setting: as it is, a colour's, vector's or matrix's array, or a texture's place in the list. */
export type LookValue = number | boolean | string | (number | string)[] | { texture: number };

/** What the page needs of a material to make it again. */
export interface MaterialLook {
  /** three.js's name of the material's class. */
  type: string;
  values: Record<string, LookValue>;
}

/** A texture's picture and its settings (the same kinds of values as a material's). */
export interface TextureLook {
  image: ImageBitmap | null;
  values: Record<string, LookValue>;
}

// The material classes the loaders make.
const MATERIALS: Record<string, new () => Material> = {
  LineBasicMaterial,
  MeshBasicMaterial,
  MeshLambertMaterial,
  MeshPhongMaterial,
  MeshPhysicalMaterial,
  MeshStandardMaterial,
  PointsMaterial,
};

// What names an object rather than how it looks, and what the renderer keeps count of.
const SKIPPED = new Set(["uuid", "name", "type", "version", "pmremVersion"]);

type Settable = { toArray(): (number | string)[]; fromArray(values: (number | string)[]): unknown };

function settable(value: unknown): value is Settable {
  return typeof value === "object" && value !== null && typeof (value as Settable).toArray === "function" && typeof (value as Settable).fromArray === "function";
}

/** The look of `object`'s own settings; a texture among them is added to `textures` once. */
function valuesOf(object: object, textureAt: (texture: Texture) => number): Record<string, LookValue> {
  const values: Record<string, LookValue> = {};
  for (const [key, value] of Object.entries(object)) {
    if (SKIPPED.has(key)) continue;
    if (typeof value === "number" || typeof value === "boolean" || typeof value === "string") values[key] = value;
    else if (value instanceof Texture) values[key] = { texture: textureAt(value) };
    else if (settable(value)) values[key] = value.toArray();
  }
  return values;
}

function setValues(object: object, values: Record<string, LookValue>, textures: Texture[]): void {
  const target = object as Record<string, unknown>;
  for (const [key, value] of Object.entries(values)) {
    const current = target[key];
    if (Array.isArray(value)) {
      if (settable(current)) current.fromArray(value);
    } else if (typeof value === "object") {
      target[key] = textures[value.texture] ?? null;
    } else {
      target[key] = value;
    }
  }
}

/** Gathers the textures of the looks it makes, each once, in the order first met. */
export class LookTaker {
  readonly textures: TextureLook[] = [];
  private readonly places = new Map<Texture, number>();

  look(material: Material): MaterialLook {
    return { type: material.type in MATERIALS ? material.type : "MeshStandardMaterial", values: valuesOf(material, (texture) => this.place(texture)) };
  }

  private place(texture: Texture): number {
    let at = this.places.get(texture);
    if (at === undefined) {
      at = this.textures.length;
      this.places.set(texture, at);
      const image = typeof ImageBitmap !== "undefined" && texture.image instanceof ImageBitmap ? texture.image : null;
      this.textures.push({ image, values: valuesOf(texture, () => -1) });
    }
    return at;
  }
}

/** The pictures of `textures`, each once, to be handed over rather than copied. */
export function imagesOf(textures: TextureLook[]): ImageBitmap[] {
  return [...new Set(textures.flatMap(({ image }) => (image ? [image] : [])))];
}

/** The textures made again, in their list's order (shared as the loader shared them). */
export function texturesOf(textures: TextureLook[]): Texture[] {
  return textures.map(({ image, values }) => {
    const texture = new Texture(image ?? undefined);
    setValues(texture, values, []);
    if (image) texture.needsUpdate = true;
    return texture;
  });
}

export function materialOf(look: MaterialLook, textures: Texture[]): Material {
  const material = new (MATERIALS[look.type] ?? MeshStandardMaterial)();
  setValues(material, look.values, textures);
  return material;
}
