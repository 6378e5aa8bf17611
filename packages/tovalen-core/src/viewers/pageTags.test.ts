import { describe, expect, it } from "vitest";

import { pageTags } from "./pageTags";

const utf8 = (text: string) => new TextEncoder().encode(text);
/** The text in UTF-16 with its byte-order mark, little- or big-endian. */
function utf16(text: string, little: boolean): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  const view = new DataView(bytes.buffer);
  view.setUint16(0, 0xfeff, little);
  for (let i = 0; i < text.length; i++) view.setUint16(2 + i * 2, text.charCodeAt(i), little);
  return bytes;
}

const PAGE = "<table><tr><td><img src=a><IMAGE/></td><td>< b</td></tr></table><imgx>甲<p>";

describe("pageTags", () => {
  it.each([
    ["UTF-8", utf8(PAGE)],
    ["UTF-16, little-endian", utf16(PAGE, true)],
    ["UTF-16, big-endian", utf16(PAGE, false)],
  ])("counts start tags and pictures in the page's own encoding: %s", (_, bytes) => {
    expect(pageTags(bytes)).toEqual({ elements: 8, pictures: 2 });
  });

  it.each([
    ["empty", new Uint8Array()],
    ["a byte-order mark alone", utf16("", true)],
    ["a byte-order mark and half a unit", new Uint8Array([0xff, 0xfe, 0x3c])],
  ])("finds none in a page that holds none: %s", (_, bytes) => {
    expect(pageTags(bytes)).toEqual({ elements: 0, pictures: 0 });
  });
});
