// The lights a model brings (glTF's punctual lights) as plain data: each light's kind, colour,
// strength and reach, its place in the scene, and for a directional or spot light the point it
// shines at (the loader hangs a target one unit along the node's -z). The page makes them again
// where the loader put them, beside the view's own lights.
import { DirectionalLight, Light, Object3D, PointLight, SpotLight, Vector3 } from "three";

export interface LightLook {
  type: "DirectionalLight" | "PointLight" | "SpotLight";
  /** Linear colour, as three.js keeps it. */
  color: number[];
  intensity: number;
  distance: number;
  decay: number;
  angle: number;
  penumbra: number;
  /** Its place in the scene, column-major. */
  matrix: number[];
  /** Where a directional or spot light shines at, in the scene. */
  target: number[] | null;
}

/** `light` as plain data, null for a kind no model loader makes. */
export function lightLookOf(light: Light): LightLook | null {
  if (!(light instanceof DirectionalLight || light instanceof PointLight || light instanceof SpotLight)) return null;
  const point = light instanceof PointLight ? light : null;
  const spot = light instanceof SpotLight ? light : null;
  const aimed = light instanceof PointLight ? null : light.target;
  aimed?.updateWorldMatrix(true, false);
  return {
    type: light.type as LightLook["type"],
    color: light.color.toArray(),
    intensity: light.intensity,
    distance: (point ?? spot)?.distance ?? 0,
    decay: (point ?? spot)?.decay ?? 2,
    angle: spot?.angle ?? Math.PI / 3,
    penumbra: spot?.penumbra ?? 0,
    matrix: light.matrixWorld.toArray(),
    target: aimed ? new Vector3().setFromMatrixPosition(aimed.matrixWorld).toArray() : null,
  };
}

/** The lights made again, each with its target where it has one, to be added to the scene. */
export function lightsOf(looks: LightLook[]): Object3D[] {
  return looks.flatMap((look) => {
    const light = look.type === "DirectionalLight" ? new DirectionalLight() : look.type === "PointLight" ? new PointLight() : new SpotLight();
    light.color.fromArray(look.color);
    light.intensity = look.intensity;
    if (light instanceof PointLight || light instanceof SpotLight) Object.assign(light, { distance: look.distance, decay: look.decay });
    if (light instanceof SpotLight) Object.assign(light, { angle: look.angle, penumbra: look.penumbra });
    light.matrixAutoUpdate = false;
    light.matrix.fromArray(look.matrix);
    if (!(light instanceof DirectionalLight || light instanceof SpotLight) || !look.target) return [light];
    light.target.position.fromArray(look.target);
    return [light, light.target];
  });
}
