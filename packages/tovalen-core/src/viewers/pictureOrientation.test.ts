// The orientation a JPEG declares in its EXIF data, in either byte order, and what is read when
// it declares none or its data is cut short.
import { describe, expect, it } from "vitest";

import { jpegOrientation, turned } from "./pictureOrientation";

function segment(marker: number, body: number[]): number[] {
  return [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body];
}

const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));

/** An EXIF segment whose first directory holds a resolution entry, then the orientation. */
function exif(orientation: number, little: boolean): number[] {
  const u16 = (v: number) => (little ? [v & 0xff, v >> 8] : [v >> 8, v & 0xff]);
  const u32 = (v: number) => (little ? [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24] : [v >>> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff]);
  const entry = (tag: number, type: number, value: number) => [...u16(tag), ...u16(type), ...u32(1), ...u16(value), 0, 0];
  const tiff = [...ascii(little ? "II" : "MM"), ...u16(42), ...u32(8), ...u16(2), ...entry(0x011a, 5, 0), ...entry(0x0112, 3, orientation), ...u32(0)];
  return segment(0xe1, [...ascii("Exif\0\0"), ...tiff]);
}

const jpeg = (...segments: number[][]) => new Uint8Array([0xff, 0xd8, ...segments.flat(), 0xff, 0xda, 0, 2]);
const APP0 = segment(0xe0, ascii("JFIF\0\x01\x01\0\0\x01\0\x01\0\0"));

describe("jpegOrientation", () => {
  it.each([
    ["big-endian, turned a quarter", jpeg(APP0, exif(6, false)), 6],
    ["little-endian, turned the other way", jpeg(exif(8, true)), 8],
    ["upside down", jpeg(exif(3, true)), 3],
    ["no EXIF segment", jpeg(APP0), 1],
    ["an orientation out of range", jpeg(exif(9, false)), 1],
    ["EXIF after the scan starts", new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0, 2, ...exif(6, false)]), 1],
    ["EXIF cut short", jpeg(APP0, exif(6, false)).subarray(0, 40), 1],
    ["no JPEG", new Uint8Array(ascii("\x89PNG\r\n")), 1],
  ])("%s", (_, bytes, expected) => {
    expect(jpegOrientation(bytes)).toBe(expected);
  });

  it("turns the size a quarter for orientations 5 to 8 only", () => {
    expect([1, 4, 5, 8].map((o) => turned(4000, 3000, o))).toEqual([
      { width: 4000, height: 3000 }, { width: 4000, height: 3000 }, { width: 3000, height: 4000 }, { width: 3000, height: 4000 },
    ]);
  });
});
