// @vitest-environment jsdom
// The column filled from blocks that come in a segment at a time: what is in it stays, the rest
// is added after it once, and a long table comes in slices of its rows, marked as such.
import { act } from "react";
import { describe, expect, it } from "vitest";

import { renderHook } from "../../testing/renderHook";
import { useDocxPieces } from "./wordPieces";
import { withTableSlices } from "./wordTableRows";

type Props = { column: HTMLElement; blocks: readonly string[] | null; complete: boolean };

async function filled(hook: { current: boolean }, column: HTMLElement, paragraphs: number) {
  for (let i = 0; i < 200 && column.querySelectorAll("p").length < paragraphs; i++) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
  }
  expect(column.querySelectorAll("p").length).toBe(paragraphs);
  return hook.current;
}

describe("useDocxPieces", () => {
  it("adds the blocks of each further segment after those shown, each once, and is whole only at the last", async () => {
    const column = document.createElement("div");
    const first = Array.from({ length: 40 }, (_, i) => `<p>${i}</p>`);
    const hook = renderHook(({ column, blocks, complete }: Props) => useDocxPieces(column, blocks, complete), { column, blocks: first, complete: false });
    expect(await filled(hook, column, 40)).toBe(false);
    const shownFirst = column.querySelector("p");
    const rows = Array.from({ length: 250 }, (_, i) => `<tr><td><p>r${i}</p></td><td><p>x</p></td></tr>`).join("");
    const all = [...first, ...withTableSlices([`<table>${rows}</table>`]), "<p>end</p>"];
    hook.rerender({ column, blocks: all, complete: true });
    expect(await filled(hook, column, 40 + 500 + 1)).toBe(true);
    // The first segment's nodes are the ones put in at first; nothing was put in twice.
    expect(column.querySelector("p")).toBe(shownFirst);
    expect(Array.from(column.querySelectorAll("p"), (p) => p.textContent)).toEqual([
      ...first.map((_, i) => String(i)),
      ...Array.from({ length: 250 }, (_, i) => [`r${i}`, "x"]).flat(),
      "end",
    ]);
    const slices = Array.from(column.querySelectorAll("[data-docx-rows]"));
    expect(slices.map((box) => [box.querySelectorAll("tr").length, box.hasAttribute("data-docx-rows-continued")])).toEqual([
      [100, false], [100, true], [50, true],
    ]);
    expect((slices[2] as HTMLElement).style.containIntrinsicSize).toMatch(/^auto \d+px$/);

    // Other blocks start the column over.
    hook.rerender({ column, blocks: ["<p>other</p>"], complete: true });
    await filled(hook, column, 1);
    expect(column.textContent).toBe("other");
    hook.unmount();
  });
});
