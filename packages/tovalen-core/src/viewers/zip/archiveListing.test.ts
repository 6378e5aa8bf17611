// The listing an archive viewer shows, from directory records.
import { afterEach, describe, expect, it, vi } from "vitest";

import { listEntries, listingText } from "./archiveListing";
import type { ZipDirectoryEntry } from "./centralDirectory";

const record = (name: string, size: number): ZipDirectoryEntry => ({ name, size, flags: 0, method: 8, crc: 0, compressedSize: 0, localOffset: 0 });

describe("listEntries", () => {
  it("sorts by the locale-aware comparison, marks folders and empty files", () => {
    const entries = listEntries([record("b.txt", 3), record("a/x.txt", 0), record("a/", 0)]);
    expect(entries).toEqual([
      { name: "a/", size: 0, isDir: true, empty: false },
      { name: "a/x.txt", size: 0, isDir: false, empty: true },
      { name: "b.txt", size: 3, isDir: false, empty: false },
    ]);
    expect(listingText(entries)).toBe("a/\na/x.txt [空文件]\nb.txt");
  });

  describe("puts B between a and c, where byte order would put it first, whatever the page's locale", () => {
    afterEach(() => {
      vi.restoreAllMocks();
    });
    const names = () => listEntries([record("c.txt", 1), record("B.txt", 1), record("a.txt", 1)]).map((e) => e.name);

    it("in the test's own locale", () => {
      expect(names()).toEqual(["a.txt", "B.txt", "c.txt"]);
    });

    it("in a page whose default locale compares by code point (C.UTF-8)", () => {
      // The text comparison without a language, as such a page has it.
      const { localeCompare } = String.prototype;
      vi.spyOn(String.prototype, "localeCompare").mockImplementation(function (this: string, that: string, locales?: Intl.LocalesArgument) {
        return locales === undefined ? localeCompare.call(this, that, "en-US-u-va-posix") : localeCompare.call(this, that, locales);
      });
      expect(names()).toEqual(["a.txt", "B.txt", "c.txt"]);
    });
  });

  it("gives an empty text for an archive without entries", () => {
    expect(listingText(listEntries([]))).toBe("");
  });
});
