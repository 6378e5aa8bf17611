// Listing from the central directory and the bounded inflation check, on archives made here.
import { zipSync, type Zippable } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory, ZipFormatError } from "./centralDirectory";
import { appendStoredEntry } from "./appendEntry";
import { UnsupportedMethodError } from "./compressionMethod";
import { checkEntries } from "./inflateCheck";
import { checkOfficePackage, PackageTooLargeError } from "./officePackage";

const text = (s: string) => new TextEncoder().encode(s);
const zeros = (n: number) => new Uint8Array(n);

// Offsets of the first central record's fields, found from the end record.
function firstRecord(bytes: Uint8Array): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return view.getUint32(bytes.byteLength - 22 + 16, true);
}

function patch32(bytes: Uint8Array, at: number, value: number): Uint8Array {
  const copy = bytes.slice();
  new DataView(copy.buffer).setUint32(at, value, true);
  return copy;
}

function patch16(bytes: Uint8Array, at: number, value: number): Uint8Array {
  const copy = bytes.slice();
  new DataView(copy.buffer).setUint16(at, value, true);
  return copy;
}

// One stored entry written with zip64 records: every size and offset in the ordinary records
// is the 0xFFFFFFFF marker, the count 0xFFFF, the true values in the zip64 fields.
function zip64Archive(name: string, data: Uint8Array): Uint8Array {
  const nameBytes = text(name);
  const out: number[] = [];
  const u16 = (v: number) => out.push(v & 0xff, (v >>> 8) & 0xff);
  const u32 = (v: number) => { u16(v & 0xffff); u16(v >>> 16); };
  const u64 = (v: number) => { u32(v % 2 ** 32); u32(Math.floor(v / 2 ** 32)); };
  u32(0x04034b50); u16(45); u16(0); u16(0); u32(0); u32(0); u32(data.length); u32(data.length);
  u16(nameBytes.length); u16(0); out.push(...nameBytes, ...data);
  const directory = out.length;
  u32(0x02014b50); u16(45); u16(45); u16(0); u16(0); u32(0); u32(0);
  u32(0xffffffff); u32(0xffffffff); u16(nameBytes.length); u16(28); u16(0); u16(0); u16(0); u32(0); u32(0xffffffff);
  out.push(...nameBytes);
  u16(1); u16(24); u64(data.length); u64(data.length); u64(0);
  const directorySize = out.length - directory;
  const zip64End = out.length;
  u32(0x06064b50); u64(44); u16(45); u16(45); u32(0); u32(0); u64(1); u64(1); u64(directorySize); u64(directory);
  u32(0x07064b50); u32(0); u64(zip64End); u32(1);
  u32(0x06054b50); u16(0); u16(0); u16(0xffff); u16(0xffff); u32(0xffffffff); u32(0xffffffff); u16(0);
  return new Uint8Array(out);
}

describe("readZipDirectory", () => {
  it("lists names, methods and sizes in the directory's order without inflating", () => {
    const archive = zipSync({
      "b.txt": [text("hello"), { level: 0 }],
      "a/": zeros(0),
      "a/x.txt": zeros(0),
      "big.bin": [zeros(100_000), { level: 9 }],
    } satisfies Zippable);
    expect(readZipDirectory(archive).map(({ name, method, size }) => [name, method, size])).toEqual([
      ["b.txt", 0, 5],
      ["a/", 8, 0],
      ["a/x.txt", 8, 0],
      ["big.bin", 8, 100_000],
    ]);
  });

  it("follows zip64 records for the count, the sizes and the offset", () => {
    const [entry] = readZipDirectory(zip64Archive("huge.dat", text("0123456789")));
    expect(entry).toMatchObject({ name: "huge.dat", size: 10, compressedSize: 10, localOffset: 0 });
  });

  it("reads a name as UTF-8 only when the entry says so", () => {
    const archive = zipSync({ "文件.txt": text("x") });
    const at = firstRecord(archive);
    expect(readZipDirectory(archive)[0]!.name).toBe("文件.txt");
    const unflagged = patch16(archive, at + 8, 0);
    expect(readZipDirectory(unflagged)[0]!.name).toBe("æ\u0096\u0087ä»¶.txt");
  });

  it.each([
    ["not an archive", text("%PDF-1.7 not a zip at all, but long enough to search")],
    ["too short", text("PK")],
    ["a directory past the end", patch32(zipSync({ "a.txt": text("a") }), zipSync({ "a.txt": text("a") }).byteLength - 22 + 16, 9999)],
    ["a damaged directory record", patch32(zipSync({ "a.txt": text("a") }), firstRecord(zipSync({ "a.txt": text("a") })), 0)],
  ])("refuses %s", (_, bytes) => {
    expect(() => readZipDirectory(bytes)).toThrow(ZipFormatError);
  });
});

describe("checkEntries", () => {
  const bomb = zipSync({ "one.txt": text("fine"), "bomb.bin": [zeros(4 * 1024 * 1024), { level: 9 }], "after.txt": text("x") });

  it("inflates every entry and counts the output", async () => {
    const archive = zipSync({ "s.txt": [text("stored"), { level: 0 }], "d.bin": zeros(300_000) });
    expect(await checkEntries(archive, readZipDirectory(archive), { limit: 1 << 20 })).toEqual({ state: "complete", inflated: 300_006 });
  });

  it("stops at the bound, naming the entry it was inflating, with the output never held", async () => {
    const check = await checkEntries(bomb, readZipDirectory(bomb), { limit: 1024 * 1024, pauseEvery: 256 * 1024 });
    expect(check).toMatchObject({ state: "stopped", entry: "bomb.bin" });
    if (check.state === "stopped") expect(check.inflated).toBeLessThan(1024 * 1024 + 17 * 1024 * 1024);
  });

  it("hands each entry's whole output to a receiver, stored and deflated alike", async () => {
    const archive = zipSync({ "s.txt": [text("stored"), { level: 0 }], "d.txt": [text("deflated ".repeat(5000)), { level: 9 }] });
    const kept: [string, string][] = [];
    const onEntry = (entry: { name: string }, data: Uint8Array) => kept.push([entry.name, new TextDecoder().decode(data)]);
    await checkEntries(archive, readZipDirectory(archive), { limit: 1 << 20, pauseEvery: 1024, onEntry });
    expect(kept).toEqual([["s.txt", "stored"], ["d.txt", "deflated ".repeat(5000)]]);
  });

  it("stops quietly once the run is no longer current", async () => {
    let asked = 0;
    const check = await checkEntries(bomb, readZipDirectory(bomb), { limit: 1 << 30, pauseEvery: 64 * 1024, isCurrent: () => ++asked < 2 });
    expect(check).toEqual({ state: "superseded" });
  });

  it.each([
    ["an entry larger than its record", (a: Uint8Array) => readZipDirectory(a).map((e) => (e.name === "bomb.bin" ? { ...e, size: 1000 } : e))],
    ["an entry smaller than its record", (a: Uint8Array) => readZipDirectory(a).map((e) => (e.name === "one.txt" ? { ...e, size: 5 } : e))],
    ["an encrypted entry", (a: Uint8Array) => readZipDirectory(a).map((e) => (e.name === "one.txt" ? { ...e, flags: 1 } : e))],
    ["a local header elsewhere", (a: Uint8Array) => readZipDirectory(a).map((e) => ({ ...e, localOffset: e.localOffset + 1 }))],
  ])("refuses %s", async (_, entries) => {
    await expect(checkEntries(bomb, entries(bomb), { limit: 1 << 30 })).rejects.toThrow(ZipFormatError);
  });

  it.each([
    [6, "条目 bomb.bin 使用压缩方式 6（Implode），页面无法解压；压缩包本身没有损坏，可用其他解压程序打开"],
    [14, "条目 bomb.bin 使用压缩方式 14（LZMA），页面无法解压；压缩包本身没有损坏，可用其他解压程序打开"],
    [200, "条目 bomb.bin 使用压缩方式 200，页面无法解压；压缩包本身没有损坏，可用其他解压程序打开"],
  ])("refuses method %i by its number and name, not as damage", async (method, message) => {
    const entries = readZipDirectory(bomb).map((e) => (e.name === "bomb.bin" ? { ...e, method } : e));
    const refused = checkEntries(bomb, entries, { limit: 1 << 30 });
    await expect(refused).rejects.toThrow(new UnsupportedMethodError("bomb.bin", method));
    await expect(refused).rejects.toThrow(message);
    await expect(refused).rejects.not.toThrow(ZipFormatError);
  });

  it("refuses deflate data that is broken", async () => {
    const archive = zipSync({ "d.txt": [text("abc".repeat(1000)), { level: 9 }] });
    const [entry] = readZipDirectory(archive);
    const broken = archive.slice();
    broken.fill(0xff, entry!.localOffset + 30 + 5, entry!.localOffset + 30 + 5 + entry!.compressedSize);
    await expect(checkEntries(broken, [entry!], { limit: 1 << 30 })).rejects.toThrow(ZipFormatError);
  });
});

describe("appendStoredEntry", () => {
  it("adds one stored entry after the others, which stay as they were", async () => {
    const archive = zipSync({ "a.txt": text("deflated ".repeat(100)), "b.txt": [text("stored"), { level: 0 }] });
    const appended = appendStoredEntry(archive, "xl/样式.xml", text("<styleSheet/>"));
    expect(appended.subarray(0, firstRecord(archive))).toEqual(archive.subarray(0, firstRecord(archive)));
    const kept: [string, number, string][] = [];
    await checkEntries(appended, readZipDirectory(appended), {
      limit: 1 << 20,
      onEntry: (entry, data) => kept.push([entry.name, entry.method, new TextDecoder().decode(data)]),
    });
    expect(kept).toEqual([["a.txt", 8, "deflated ".repeat(100)], ["b.txt", 0, "stored"], ["xl/样式.xml", 0, "<styleSheet/>"]]);
  });

  it("refuses an archive whose end record leaves its directory to zip64 records", () => {
    expect(() => appendStoredEntry(zip64Archive("big.bin", text("x")), "more", text("y"))).toThrow(ZipFormatError);
  });
});

describe("checkOfficePackage", () => {
  const current = () => true;

  it("passes a package within the bound", async () => {
    const entries = await checkOfficePackage(zipSync({ "word/document.xml": zeros(1000) }), current, 2000);
    expect(entries.map(({ name, size }) => [name, size])).toEqual([["word/document.xml", 1000]]);
  });

  it("refuses a package whose directory records more than the bound, before inflating", async () => {
    const archive = zipSync({ "a.xml": zeros(1500), "b.xml": zeros(1500) });
    await expect(checkOfficePackage(archive, current, 2000)).rejects.toThrow(PackageTooLargeError);
  });

  it("refuses a package whose entries inflate past the bound although the directory says less", async () => {
    const archive = zipSync({ "a.xml": zeros(3000) });
    const understated = patch32(archive, firstRecord(archive) + 24, 100);
    await expect(checkOfficePackage(understated, current, 2000)).rejects.toThrow(/ZipFormatError|PackageTooLarge|目录/);
  });
});
