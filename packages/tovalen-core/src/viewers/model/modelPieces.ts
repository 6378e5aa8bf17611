// A large mesh cut into pieces of a bounded number of triangles, each with only the vertices its
// triangles use. Software GL (llvmpipe) holds the calling thread for seconds on one draw of a
// million triangles, and for a small fraction of that on the same triangles drawn as pieces of
// this size; pieces are also uploaded one at a time, as the page first draws them. Normals are
// worked out before the cut, so the surface is shaded across the pieces' seams as it was whole.
import { BufferAttribute, BufferGeometry } from "three";

import type { ModelPart } from "./modelParts";

/** The most triangles one piece holds. */
export const PIECE_TRIANGLES = 65_536;

type Groups = ModelPart["groups"];

// The groups over [start, end) of the draw order, moved to start at 0.
function groupsWithin(groups: Groups, start: number, end: number): Groups {
  return groups.flatMap(({ start: from, count, materialIndex }) => {
    const first = Math.max(from, start);
    const last = Math.min(from + count, end);
    return last > first ? [{ start: first - start, count: last - first, materialIndex }] : [];
  });
}

function bounds(positions: Float32Array): Pick<ModelPart, "box" | "sphere"> {
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  const { boundingBox: box, boundingSphere: sphere } = geometry;
  return { box: { min: box!.min.toArray(), max: box!.max.toArray() }, sphere: { center: sphere!.center.toArray(), radius: sphere!.radius } };
}

// The triangles of index[start, end), their vertices gathered in the order first used; `place`
// (one entry a vertex of the part, -1 for none) is left as it was found.
function indexedPiece(part: ModelPart, index: Uint32Array, start: number, end: number, place: Int32Array): ModelPart {
  const used: number[] = [];
  const pieceIndex = new Uint32Array(end - start);
  for (let i = start; i < end; i++) {
    const vertex = index[i]!;
    let at = place[vertex]!;
    if (at < 0) {
      at = used.length;
      place[vertex] = at;
      used.push(vertex);
    }
    pieceIndex[i - start] = at;
  }
  const attributes: ModelPart["attributes"] = {};
  for (const [name, { array, itemSize }] of Object.entries(part.attributes)) {
    const out = new Float32Array(used.length * itemSize);
    for (let at = 0; at < used.length; at++) {
      const from = used[at]! * itemSize;
      for (let k = 0; k < itemSize; k++) out[at * itemSize + k] = array[from + k]!;
    }
    attributes[name] = { array: out, itemSize };
  }
  for (const vertex of used) place[vertex] = -1;
  return { ...part, attributes, index: pieceIndex, groups: groupsWithin(part.groups, start, end), ...bounds(attributes.position!.array) };
}

// The vertices [start, end) of a part drawn without an index, as views of its arrays.
function plainPiece(part: ModelPart, start: number, end: number): ModelPart {
  const attributes: ModelPart["attributes"] = {};
  for (const [name, { array, itemSize }] of Object.entries(part.attributes)) attributes[name] = { array: array.subarray(start * itemSize, end * itemSize), itemSize };
  return { ...part, attributes, groups: groupsWithin(part.groups, start, end), ...bounds(attributes.position!.array) };
}

/** `part` as pieces of at most `most` triangles each, in its draw order; a part within that, a
 * line or point set, or a mesh drawn many times, as it is. */
export function piecesOf(part: ModelPart, most = PIECE_TRIANGLES): ModelPart[] {
  const positions = part.attributes.position;
  if (part.kind !== "mesh" || part.instances || !positions) return [part];
  const corners = part.index ? part.index.length : positions.array.length / 3;
  const step = most * 3;
  if (corners <= step) return [part];
  const pieces: ModelPart[] = [];
  const place = part.index ? new Int32Array(positions.array.length / 3).fill(-1) : null;
  for (let start = 0; start < corners; start += step) {
    const end = Math.min(start + step, corners);
    pieces.push(part.index && place ? indexedPiece(part, part.index, start, end, place) : plainPiece(part, start, end));
  }
  return pieces;
}
