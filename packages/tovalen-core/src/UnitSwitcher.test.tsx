// @vitest-environment jsdom
// The strip of a file with very many units puts only the buttons near the view in the page;
// how they stand and scroll is tested in the window.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import "./testing/renderHook";
import type { TovalenUnit } from "./document-model";
import { UnitSwitcher } from "./UnitSwitcher";

const units = (count: number): TovalenUnit[] =>
  Array.from({ length: count }, (_, i) => ({ id: `document:${i + 1}`, kind: "document", index: i, label: `文本块 ${i + 1}` }));

describe("UnitSwitcher", () => {
  it("draws the first buttons of 100,000 units, not all of them, and a click chooses one", () => {
    const container = document.createElement("div");
    const root = createRoot(container);
    const onChange = vi.fn();
    act(() => root.render(<UnitSwitcher units={units(100_000)} activeUnitId="document:1" onChange={onChange} />));
    const buttons = container.querySelectorAll<HTMLButtonElement>("[data-unit-id]");
    expect(buttons.length).toBeGreaterThan(10);
    expect(buttons.length).toBeLessThan(200);
    expect(buttons[0]!.dataset.unitId).toBe("document:1");
    expect(buttons[0]!.className).toContain("bg-blue-600");
    act(() => buttons[3]!.click());
    expect(onChange).toHaveBeenCalledWith("document:4");
    act(() => root.unmount());
  });
});
