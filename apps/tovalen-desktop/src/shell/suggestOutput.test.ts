import { expect, it } from "vitest";

import { suggestOutput } from "./suggestOutput";

it.each([
  ["D:\\docs\\合同.DOCX", "D:\\docs\\合同-tovalen.DOCX"],
  ["D:\\v1.2\\README", "D:\\v1.2\\README-tovalen"],
  ["/home/u/v1.2/README", "/home/u/v1.2/README-tovalen"],
  ["D:\\a\\data.tar.gz", "D:\\a\\data.tar-tovalen.gz"],
  ["D:\\a\\.env", "D:\\a\\-tovalen.env"],
  ["/home/u/X.docx", "/home/u/X-tovalen.docx"],
  ["notes", "notes-tovalen"],
])("suggestOutput(%s)", (path, proposal) => {
  expect(suggestOutput(path)).toBe(proposal);
});
