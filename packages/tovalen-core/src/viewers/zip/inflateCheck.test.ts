// The inflation check works in bounded steps, giving the thread back between them, and its
// verdicts on Office packages stay those of a check that inflated each part in one go.
import { Inflate, zipSync, type Zippable } from "fflate";
import { afterEach, describe, expect, it, vi } from "vitest";

import { readZipDirectory } from "./centralDirectory";
import { checkEntries } from "./inflateCheck";
import { checkOfficePackage } from "./officePackage";

const MiB = 1024 * 1024;
const text = (s: string) => new TextEncoder().encode(s);

// A sheet part of one cell holding `letters` letters "a": long runs, some 1,000 to 1 deflated.
const longCell = (letters: number) => text(`<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>${"a".repeat(letters)}</t></is></c></row></sheetData>`);
// The markup around the letters, and the other part's size.
const MARKUP = longCell(0).byteLength;
const TYPES = 8;
const sheetPackage = (sheet: Uint8Array, level: 6 | 9 = 9) =>
  zipSync({ "[Content_Types].xml": text("<Types/>"), "xl/worksheets/sheet1.xml": [sheet, { level }] } satisfies Zippable);

// Sets a 32-bit field of the central record of `name`: at 20 the compressed size (the stream is
// cut short), at 24 the size its part inflates to.
function patchRecord(bytes: Uint8Array, name: string, field: 20 | 24, value: number): Uint8Array {
  const copy = bytes.slice();
  const view = new DataView(copy.buffer);
  let at = view.getUint32(copy.byteLength - 22 + 16, true);
  for (const entry of readZipDirectory(bytes)) {
    if (entry.name === name) view.setUint32(at + field, value, true);
    at += 46 + text(entry.name).byteLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return copy;
}
const recordSize = (bytes: Uint8Array, name: string, size: number) => patchRecord(bytes, name, 24, size);

afterEach(() => {
  vi.restoreAllMocks();
});

describe("checkEntries in steps", () => {
  it("makes at most about 1 MiB per inflater step and gives the thread back between them", async () => {
    // Counts the output of every step the inflater takes, and where the check stood at each pause.
    const steps: number[] = [];
    let made = 0;
    const push = Inflate.prototype.push;
    vi.spyOn(Inflate.prototype, "push").mockImplementation(function (this: Inflate, chunk: Uint8Array, final?: boolean) {
      const ondata = this.ondata;
      const before = made;
      this.ondata = (data, last) => {
        made += data.byteLength;
        ondata(data, last);
      };
      try {
        push.call(this, chunk, final);
      } finally {
        this.ondata = ondata;
        steps.push(made - before);
      }
    });
    const pausedAt: number[] = [];
    const archive = sheetPackage(longCell(8 * MiB));
    const check = await checkEntries(archive, readZipDirectory(archive), {
      limit: 64 * MiB,
      pauseEvery: MiB,
      isCurrent: () => pausedAt.push(made) > 0,
    });

    expect(check).toEqual({ state: "complete", inflated: 8 * MiB + MARKUP + TYPES });
    expect(Math.max(...steps)).toBeLessThanOrEqual(1.1 * MiB);
    // Between two pauses: the pause's share of output, plus the one step that passed it.
    const between = pausedAt.map((at, k) => at - (pausedAt[k - 1] ?? 0));
    expect(Math.max(...between)).toBeLessThanOrEqual(MiB + 1.1 * MiB);
  });
});

describe("checkOfficePackage verdicts", () => {
  const current = () => true;
  const limit = 4 * MiB;
  const sheet = "xl/worksheets/sheet1.xml";
  const atBound = sheetPackage(longCell(limit - TYPES - MARKUP));
  const long = sheetPackage(longCell(3 * MiB));
  const ordinary = sheetPackage(text(Array.from({ length: 40_000 }, (_, r) => `<row r="${r + 1}"><c><v>${(r * 7919) % 100_003}</v></c></row>`).join("")), 6);

  it.each([
    ["a package that inflates to exactly the bound", atBound, [["[Content_Types].xml", 8], [sheet, limit - TYPES]]],
    ["a part of long runs over many steps", long, [["[Content_Types].xml", 8], [sheet, 3 * MiB + MARKUP]]],
    ["a part of ordinary markup", ordinary, [["[Content_Types].xml", 8], [sheet, readZipDirectory(ordinary)[1]!.size]]],
  ])("passes %s", async (_, bytes, sizes) => {
    const entries = await checkOfficePackage(bytes, current, limit);
    expect(entries.map(({ name, size }) => [name, size])).toEqual(sizes);
  });

  it.each([
    ["records one byte past the bound", recordSize(atBound, sheet, limit - TYPES + 1), "PackageTooLargeError", "文件解压后共 5 MiB，超过预览上限 4 MiB"],
    ["records far less than its part inflates to", recordSize(long, sheet, MiB), "ZipFormatError", `条目 ${sheet} 解压后比目录记录的 1048576 字节大`],
    ["records one byte less than its part inflates to", recordSize(long, sheet, 3 * MiB + MARKUP - 1), "ZipFormatError", `条目 ${sheet} 解压后比目录记录的 ${3 * MiB + MARKUP - 1} 字节大`],
    ["records one byte more than its part inflates to", recordSize(long, sheet, 3 * MiB + MARKUP + 1), "ZipFormatError", `条目 ${sheet} 解压后为 ${3 * MiB + MARKUP} 字节，目录记录为 ${3 * MiB + MARKUP + 1} 字节`],
    ["has a part whose stream is cut", patchRecord(long, sheet, 20, 2000), "ZipFormatError", `条目 ${sheet} 无法解压（unexpected EOF）`],
  ])("refuses a package that %s, with the same message", async (_, bytes, kind, message) => {
    const refused = checkOfficePackage(bytes, current, limit);
    await expect(refused).rejects.toThrow(message);
    await expect(refused).rejects.toMatchObject({ name: kind, message });
  });
});
