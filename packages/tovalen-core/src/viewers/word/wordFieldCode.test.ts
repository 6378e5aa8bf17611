// @vitest-environment jsdom
// Field instructions whose runs of white space the converter's check box pattern reads once per
// space, to the run's end: bounded before it sees them, in one piece or many.
import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";

import { readZipDirectory } from "../zip/centralDirectory";
import { RUN_MOST } from "./wordFieldCode";
import { convertWordPackage } from "./wordPackage";
import { PICTURE_LIMITS } from "./wordPictures";

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const text = (s: string) => new TextEncoder().encode(s);
const field = (type: string) => `<w:r><w:fldChar w:fldCharType="${type}"/></w:r>`;
const instruction = (s: string) => `<w:r><w:instrText xml:space="preserve">${s}</w:instrText></w:r>`;

function convert(instructions: string) {
  const body = `<w:p>${field("begin")}${instructions}${field("separate")}<w:r><w:t>结果</w:t></w:r>${field("end")}<w:r><w:t>之后</w:t></w:r></w:p>`;
  const bytes = zipSync({
    "[Content_Types].xml": text('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
    "word/document.xml": text(`<w:document ${W}><w:body>${body}</w:body></w:document>`),
  });
  return convertWordPackage(bytes, readZipDirectory(bytes), { cost: 1 << 30, pictures: PICTURE_LIMITS });
}

describe("a field instruction of many spaces", () => {
  it.each([
    ["in one piece", instruction(" ".repeat(400_000) + "PAGE")],
    ["written as references", instruction("&#32;".repeat(400_000) + "PAGE")],
    ["in many pieces", instruction(" ".repeat(500)).repeat(800) + instruction("PAGE")],
  ])("is converted, %s", async (_, instructions) => {
    expect((await convert(instructions)).html).toBe("<p>结果之后</p>");
  }, 120_000);

  it("keeps a run of white space up to the bound, a check box field still read", async () => {
    const spaces = " ".repeat(RUN_MOST);
    expect((await convert(instruction(`${spaces}FORMCHECKBOX${spaces}`))).html).toBe('<p>结果<input type="checkbox" />之后</p>');
  });
});
