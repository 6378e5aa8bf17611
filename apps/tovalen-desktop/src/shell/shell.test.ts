import { describe, expect, it } from "vitest";

import { droppedPath } from "./droppedPath";
import { failureText } from "./failureText";
import { createOpeningTracker } from "./opening";

describe("droppedPath", () => {
  const at = { x: 1, y: 2 };
  it.each([
    ["one file", { type: "drop", paths: ["/a.md"], position: at }, { path: "/a.md", many: false }],
    ["three files", { type: "drop", paths: ["/a.md", "/b.md", "/c.md"], position: at }, { path: "/a.md", many: true }],
    ["an empty list", { type: "drop", paths: [], position: at }, null],
    ["enter", { type: "enter", paths: ["/a.md"], position: at }, null],
    ["over", { type: "over", position: at }, null],
    ["leave", { type: "leave" }, null],
  ] as const)("%s", (_name, event, expected) => {
    expect(droppedPath(event as never)).toEqual(expected);
  });
});

describe("failureText", () => {
  it.each([
    [new Error("坏了"), "坏了"],
    ["没有空闲的文件名", "没有空闲的文件名"],
    [42, "42"],
  ])("%s", (failure, text) => {
    expect(failureText(failure)).toBe(text);
  });
});

describe("openings", () => {
  it("holds only the newest opening current, also when the same path is opened again", () => {
    const openings = createOpeningTracker();
    expect(openings.isCurrent(openings.current())).toBe(false);
    const a = openings.open("/a.docx");
    expect(openings.isCurrent(a)).toBe(true);
    const again = openings.open("/a.docx");
    expect([openings.isCurrent(a), openings.isCurrent(again)]).toEqual([false, true]);
  });
});
