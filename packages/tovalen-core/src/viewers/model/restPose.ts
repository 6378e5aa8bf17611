// A skinned or morphed mesh as the renderer draws it at rest: its bones where the file puts them
// and its morph targets at the mesh's weights, worked into the positions and normals so the page
// draws plain geometry. The sums are the renderer's own (morph targets added to the base, then
// each vertex moved by its bones' matrices blended by their weights).
import { BufferAttribute, BufferGeometry, Matrix4, Mesh, SkinnedMesh, Vector3, type InterleavedBufferAttribute } from "three";

type Attribute = BufferAttribute | InterleavedBufferAttribute;

// Absolute targets scale the base by what the weights leave of it, as the renderer does when the
// morph targets carry normals.
function morphedNormal(mesh: Mesh, targets: Attribute[], index: number, normal: Vector3, scratch: Vector3): void {
  if (targets.length === 0) return;
  const influences = mesh.morphTargetInfluences ?? [];
  if (!mesh.geometry.morphTargetsRelative) normal.multiplyScalar(1 - influences.reduce((sum, weight) => sum + weight, 0));
  targets.forEach((target, k) => {
    const weight = influences[k] ?? 0;
    if (weight !== 0) normal.addScaledVector(scratch.fromBufferAttribute(target, index), weight);
  });
}

function skinMatrix(mesh: SkinnedMesh, index: number, out: Matrix4, bone: Matrix4): Matrix4 {
  const skinIndex = mesh.geometry.getAttribute("skinIndex");
  const skinWeight = mesh.geometry.getAttribute("skinWeight");
  out.elements.fill(0);
  for (let k = 0; k < 4; k++) {
    const weight = skinWeight.getComponent(index, k);
    if (weight === 0) continue;
    const at = skinIndex.getComponent(index, k);
    bone.multiplyMatrices(mesh.skeleton.bones[at]!.matrixWorld, mesh.skeleton.boneInverses[at]!);
    for (let e = 0; e < 16; e++) out.elements[e]! += weight * bone.elements[e]!;
  }
  return out.premultiply(mesh.bindMatrixInverse).multiply(mesh.bindMatrix);
}

/** `mesh`'s geometry, or for a skinned or morphed mesh a geometry of its rest pose (the loader's is left alone: meshes may share it). */
export function restGeometry(mesh: Mesh): BufferGeometry {
  const geometry = mesh.geometry as BufferGeometry;
  const skinned = mesh instanceof SkinnedMesh && geometry.hasAttribute("skinIndex") && geometry.hasAttribute("skinWeight");
  const morphed = (geometry.morphAttributes.position?.length ?? 0) > 0 && (mesh.morphTargetInfluences ?? []).some((weight) => weight !== 0);
  if (!skinned && !morphed) return geometry;
  const rest = new BufferGeometry();
  for (const [name, attribute] of Object.entries(geometry.attributes)) rest.setAttribute(name, attribute);
  rest.setIndex(geometry.getIndex());
  for (const { start, count, materialIndex } of geometry.groups) rest.addGroup(start, count, materialIndex);
  const count = geometry.getAttribute("position").count;
  const positions = new Float32Array(count * 3);
  const normal = geometry.getAttribute("normal") as Attribute | undefined;
  const normals = normal ? new Float32Array(count * 3) : null;
  const morphNormals = (morphed ? geometry.morphAttributes.normal : undefined) ?? [];
  const point = new Vector3();
  const direction = new Vector3();
  const scratch = new Vector3();
  const matrix = new Matrix4();
  const bone = new Matrix4();
  for (let i = 0; i < count; i++) {
    mesh.getVertexPosition(i, point).toArray(positions, i * 3);
    if (!normal || !normals) continue;
    direction.fromBufferAttribute(normal, i);
    if (morphed) morphedNormal(mesh, morphNormals, i, direction, scratch);
    if (skinned) direction.transformDirection(skinMatrix(mesh as SkinnedMesh, i, matrix, bone));
    direction.toArray(normals, i * 3);
  }
  rest.setAttribute("position", new BufferAttribute(positions, 3));
  if (normals) rest.setAttribute("normal", new BufferAttribute(normals, 3));
  return rest;
}
