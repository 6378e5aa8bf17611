import { expect, it } from "vitest";

import { visiblePath } from "./visiblePath";

const FILLERS = "\u3164".repeat(30);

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
  // Fillers and separators that pad one name into another.
  [`report.pdf${FILLERS}.txt`, `report.pdf${"\\u3164".repeat(30)}.txt`],
  ["a\u115fb\u1160c\uffa0.txt", "a\\u115fb\\u1160c\\uffa0.txt"],
  ["one\u2028two\u2029.txt", "one\\u2028two\\u2029.txt"],
  // The rest of the default-ignorables, unassigned ones included.
  ["a\u034fb\u180ec\u17b4d\ufff0e\u{1d173}f\u{e0100}.txt", "a\\u034fb\\u180ec\\u17b4d\\ufff0e\\u{1d173}f\\u{e0100}.txt"],
  // Joiners and presentation selectors where they hide something: in a run, between ASCII
  // letters, at an end, after a character that takes no selector.
  ["report\u200d\u200d\u200d.txt", "report\\u200d\\u200d\\u200d.txt"],
  ["in\u200dvoice\u200c.pdf", "in\\u200dvoice\\u200c.pdf"],
  ["\u200dمرحبا\u200c", "\\u200dمرحبا\\u200c"],
  ["a\ufe0f\ufe0e合\ufe0f\ufe00.txt", "a\\ufe0f\\ufe0e合\\ufe0f\\ufe00.txt"],
  ["❤\ufe0f\ufe0f.png", "❤\ufe0f\\ufe0f.png"],
  ["👨\u200d\u200d👩.png", "👨\\u200d\\u200d👩.png"],
  // Kept: names in any script, emoji sequences with their joiners and selectors, keycaps,
  // Windows separators, spaces.
  ["D:\\合同\\第 1 版 (終).DOCX", "D:\\合同\\第 1 版 (終).DOCX"],
  ["/tmp/שלום/مرحبا.txt", "/tmp/שלום/مرحبا.txt"],
  ["👨\u200d👩\u200d👧 می\u200cخواهم.png", "👨\u200d👩\u200d👧 می\u200cخواهم.png"],
  ["🏳\ufe0f\u200d🌈 ❤\ufe0e 1\ufe0f\u20e3.png", "🏳\ufe0f\u200d🌈 ❤\ufe0e 1\ufe0f\u20e3.png"],
  ["क्\u200dष.txt", "क्\u200dष.txt"],
  ["", ""],
])("visiblePath(%j)", (path, shown) => {
  expect(visiblePath(path)).toBe(shown);
});
