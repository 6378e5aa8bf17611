import { expect, it } from "vitest";

import { framesOf } from "./modelDrawing";

const opaque = (cost: number) => ({ cost, transparent: false });
const clear = (cost: number) => ({ cost, transparent: true });

it("plans each frame of a pass within its budget, every object once, the transparent ones together last", () => {
  for (const [objects, frames] of [
    // Pieces of a cut mesh, two a frame.
    [[opaque(4), opaque(4), opaque(4), opaque(4), opaque(2)], [[0, 1], [2, 3], [4]]],
    // An object over the budget is drawn in a frame of its own.
    [[opaque(1), opaque(20), opaque(1)], [[0], [1], [2]]],
    // The transparent ones join the last frame whatever their cost.
    [[clear(6), opaque(5), opaque(5), clear(3)], [[1], [2, 0, 3]]],
    [[clear(30)], [[0]]],
    // A scene with nothing to draw still has its frame, which clears to the background.
    [[], [[]]],
  ] as const) {
    expect(framesOf([...objects], 8)).toEqual(frames);
  }
});
