// The bound against the sizes of real documents and of bombs, as the package reader measures
// them: ordinary long documents fit whole, the bombs do not.
import { describe, expect, it } from "vitest";

import { COST_PER_PICTURE_BYTE, COST_PER_PIXEL, partCost, WORD_COST_LIMIT } from "./wordCost";

const MiB = 1024 * 1024;

describe("WORD_COST_LIMIT", () => {
  it.each([
    // [document, its main part, the pictures it reads (bytes, pixels), whether it fits whole]
    ["3,600 formatted paragraphs of ten runs (200 pages)", { bytes: 13_608_108, elements: 75_602, properties: 302_401 }, [0, 0], true],
    ["a technical manual of 195 pages", { bytes: 7_057_909, elements: 32_309, properties: 164_271 }, [0, 0], true],
    ["a bid document of 500 pages, fifty pictures of 800 × 600", { bytes: 13_295_952, elements: 62_855, properties: 313_301 }, [50 * 89_400, 50 * 480_000], true],
    ["one paragraph of 64 MiB", { bytes: 64 * MiB + 120, elements: 3, properties: 0 }, [0, 0], false],
    ["2,000,000 one-letter paragraphs", { bytes: 2_000_000 * 35, elements: 6_000_000, properties: 0 }, [0, 0], false],
    ["500,000 empty paragraphs", { bytes: 500_000 * 6, elements: 500_000, properties: 0 }, [0, 0], false],
  ] as const)("%s", (_, part, [pictureBytes, pixels], fits) => {
    const cost = partCost(part) + pictureBytes * COST_PER_PICTURE_BYTE + pixels * COST_PER_PIXEL;
    expect(cost <= WORD_COST_LIMIT).toBe(fits);
  });
});
