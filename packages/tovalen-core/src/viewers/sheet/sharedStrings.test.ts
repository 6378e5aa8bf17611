// The shared texts counted before the reader reads them, from parts written here.
import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { checkSharedStrings, countSharedStrings, MAX_SHARED_STRINGS, MAX_SHARED_STRINGS_BYTES, SharedStringCount } from "./sharedStrings";

const sst = (body: string) => `<?xml version="1.0"?><sst xmlns="x" count="9">${body}</sst>`;

describe("countSharedStrings", () => {
  it.each([
    ["none", sst(""), 0],
    ["plain and empty texts", sst("<si><t>a</t></si><si><t/></si><si/>"), 3],
    ["a prefixed element", sst("<x:si><x:t>a</x:t></x:si>"), 1],
    ["rich text runs and phonetic runs are inside one text", sst("<si><r><t>a</t></r><rPh><t>b</t></rPh><sip/></si>"), 1],
    ["a name that only begins with si", sst("<sis/><s/><i/>"), 0],
    ["a text that spells si", sst("<si><t>&lt;si&gt; si&gt;</t></si>"), 1],
    ["a name cut by the end of the part", "<x/><si", 1],
    ["a longer name cut by the end", "<x/><sip", 0],
  ])("%s", (_, xml, count) => {
    expect(countSharedStrings(strToU8(xml))).toBe(count);
  });

  // The part comes a slice at a time: a cut anywhere (inside a name, a prefix, between "<" and
  // the name) counts as the whole part does.
  it("counts the same however the part is cut", () => {
    const bytes = strToU8(sst("<si><t>a</t></si><x:si/><s/><sis/><a:b:si><t>&lt;si</t></a:b:si><<si/><si>"));
    for (let size = 1; size <= 9; size++) {
      const counted = new SharedStringCount();
      for (let at = 0; at < bytes.length; at += size) counted.push(bytes.subarray(at, at + size), at + size >= bytes.length);
      expect(counted.count, `slices of ${size}`).toBe(5);
    }
  });
});

describe("checkSharedStrings", () => {
  const book = (part: string) => zipSync({ "[Content_Types].xml": strToU8("<Types/>"), "xl/sharedStrings.xml": [strToU8(part), { level: 1 }] });

  it("takes a workbook without shared texts, and as many as the bound", () => {
    expect(() => checkSharedStrings(zipSync({ "xl/workbook.xml": strToU8("<workbook/>") }))).not.toThrow();
    expect(() => checkSharedStrings(book(sst("<si/>".repeat(MAX_SHARED_STRINGS))))).not.toThrow();
  });

  it("refuses one text past the count, saying what it holds", () => {
    expect(() => checkSharedStrings(book(sst("<si/>".repeat(MAX_SHARED_STRINGS + 1))))).toThrow(
      `工作簿的共享文本共 ${MAX_SHARED_STRINGS + 1} 条、4.8 MiB，超过预览上限（1000000 条、${MAX_SHARED_STRINGS_BYTES / 1024 / 1024}.0 MiB）。`,
    );
  });

  it("refuses a part past the size, however few its texts (a smaller size bound, same reckoning)", () => {
    const part = sst(`<si><t>${"a".repeat(2 * 1024 * 1024)}</t></si>`);
    expect(() => checkSharedStrings(book(part), MAX_SHARED_STRINGS, 2 * 1024 * 1024)).toThrow("共 1 条、2.0 MiB，超过预览上限（1000000 条、2.0 MiB）");
    expect(() => checkSharedStrings(book(part), MAX_SHARED_STRINGS, 3 * 1024 * 1024)).not.toThrow();
  });
});
