import { expect, it } from "vitest";

import { baseName } from "./baseName";

it.each([
  ["/home/u/合同.DOCX", "合同.DOCX"],
  ["D:\\docs\\v1.2\\README", "README"],
  ["C:\\a/b\\c.txt", "c.txt"],
  ["notes.md", "notes.md"],
  ["/home/u/", ""],
])("baseName(%s)", (path, name) => {
  expect(baseName(path)).toBe(name);
});
