// Entries read slice by slice, and copies of an archive with some entries given new contents.
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { entryBytes, readZipDirectory } from "./centralDirectory";
import { crc32 } from "./crc32";
import { ContentsWriter, replaceEntries, streamEntry } from "./rewriteEntries";

// A stored entry, a deflated one that inflates 1,000 to 1, and names of both encodings.
const archive = () => {
  const bytes = zipSync({
    "stored.txt": [strToU8("stored as it is"), { level: 0 }],
    "xl/sheet.xml": [strToU8("a".repeat(2_000_000)), { level: 9 }],
    "中文.xml": strToU8("<x/>"),
  });
  return { bytes, entries: readZipDirectory(bytes) };
};

describe("streamEntry", () => {
  it.each([["stored.txt"], ["xl/sheet.xml"], ["中文.xml"]])("gives %s in order, a slice at a time, the last marked final", { timeout: 60_000 }, (name) => {
    const { bytes, entries } = archive();
    const chunks: [number, boolean][] = [];
    let whole = "";
    streamEntry(bytes, entries.find((entry) => entry.name === name)!, (chunk, final) => {
      chunks.push([chunk.length, final]);
      whole += strFromU8(chunk);
    });
    expect(whole).toBe(strFromU8(unzipSync(bytes)[name]!));
    expect(chunks.filter(([, final]) => final)).toHaveLength(1);
    expect(chunks.at(-1)![1]).toBe(true);
    // No slice makes much more than a mebibyte, however far its input inflates.
    expect(Math.max(...chunks.map(([length]) => length))).toBeLessThan(1_100_000);
  });
});

describe("replaceEntries", () => {
  it("copies the other entries as they are stored, and records the new contents' CRC and sizes", { timeout: 60_000 }, () => {
    const { bytes, entries } = archive();
    const writer = new ContentsWriter();
    for (const piece of ["<sheet>", "b".repeat(100_000), "</sheet>"]) writer.write(strToU8(piece));
    const copy = replaceEntries(bytes, entries, new Map([["xl/sheet.xml", writer.finish()]]));

    const files = unzipSync(copy);
    expect(Object.keys(files)).toEqual(["stored.txt", "xl/sheet.xml", "中文.xml"]);
    expect(strFromU8(files["stored.txt"]!)).toBe("stored as it is");
    expect(strFromU8(files["xl/sheet.xml"]!)).toBe(`<sheet>${"b".repeat(100_000)}</sheet>`);
    expect(strFromU8(files["中文.xml"]!)).toBe("<x/>");
    const records = readZipDirectory(copy);
    for (const record of records) expect(record.crc).toBe(crc32(files[record.name]!));
    for (const name of ["stored.txt", "中文.xml"]) {
      const before = entries.find((entry) => entry.name === name)!;
      const after = records.find((entry) => entry.name === name)!;
      expect([after.method, after.flags & 0x0800]).toEqual([before.method, before.flags & 0x0800]);
      expect(entryBytes(copy, after)).toEqual(entryBytes(bytes, before));
    }
  });
});
