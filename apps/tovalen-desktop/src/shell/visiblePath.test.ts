import { expect, it } from "vitest";

import { visiblePath } from "./visiblePath";

it.each([
  ["/home/u/rtl\u202egnp.txt", "/home/u/rtl\\u202egnp.txt"],
  ["a\u2066b\u2069\u200e\u200f\u061c.txt", "a\\u2066b\\u2069\\u200e\\u200f\\u061c.txt"],
  ["\u202a\u202b\u202c\u202d.doc", "\\u202a\\u202b\\u202c\\u202d.doc"],
  // Invisible characters that would hide a difference between two names.
  ["in\u200bvoice\u2060\ufeff\u00ad.pdf", "in\\u200bvoice\\u2060\\ufeff\\xad.pdf"],
  // Control characters, as the console shows them; a line break in a name is shown too.
  ["a\u0000b\u001b[2Jc\u007f\u0085\u009f", "a\\x00b\\x1b[2Jc\\x7f\\x85\\x9f"],
  ["line\nbreak\ttab\r.txt", "line\\x0abreak\\x09tab\\x0d.txt"],
  ["tag\u{e0041}.txt", "tag\\u{e0041}.txt"],
  // Kept: names in any script, emoji with their joiners, Windows separators, spaces.
  ["D:\\合同\\第 1 版 (終).DOCX", "D:\\合同\\第 1 版 (終).DOCX"],
  ["/tmp/שלום/مرحبا.txt", "/tmp/שלום/مرحبا.txt"],
  ["👨\u200d👩\u200d👧 می\u200cخواهم.png", "👨\u200d👩\u200d👧 می\u200cخواهم.png"],
  ["", ""],
])("visiblePath(%j)", (path, shown) => {
  expect(visiblePath(path)).toBe(shown);
});
