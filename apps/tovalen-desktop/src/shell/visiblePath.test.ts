import { expect, it } from "vitest";

import { SHOWN_ENDING, visiblePath, visiblePathParts } from "./visiblePath";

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
  // Wide and blank spaces, which pad a name as fillers do.
  ["report.pdf\u3000\u3000.exe", "report.pdf\\u3000\\u3000.exe"],
  ["a\u2000b\u2005c\u200ad\u2800e.txt", "a\\u2000b\\u2005c\\u200ad\\u2800e.txt"],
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

it("keeps a long path's ending apart, never cutting an escape, so that it always shows", () => {
  const padded = `/home/u/report.pdf${"\u3000".repeat(75)}.exe.txt`;
  const parts = visiblePathParts(padded);
  expect(parts.start + parts.ending).toBe(visiblePath(padded));
  expect(parts.ending).toBe(`${"\\u3000".repeat(4)}.exe.txt`);
  expect(parts.start.endsWith("\\u3000")).toBe(true);
  const cases: [string, { start: string; ending: string }][] = [
    ["", { start: "", ending: "" }],
    ["/d/B.md", { start: "", ending: "/d/B.md" }],
    [`/${"a".repeat(40)}`, { start: `/${"a".repeat(8)}`, ending: "a".repeat(SHOWN_ENDING) }],
    // Escapes are kept whole: the sixth from the end would pass the 32 characters.
    [`${"b".repeat(40)}${"\u3000".repeat(6)}`, { start: `${"b".repeat(40)}\\u3000`, ending: "\\u3000".repeat(5) }],
    [`/长长的文件夹/${"名".repeat(40)}.docx`, { start: `/长长的文件夹/${"名".repeat(13)}`, ending: `${"名".repeat(27)}.docx` }],
  ];
  for (const [path, expected] of cases) expect(visiblePathParts(path)).toEqual(expected);
});
