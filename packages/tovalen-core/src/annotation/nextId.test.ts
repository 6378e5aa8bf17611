import { expect, it } from "vitest";

import { nextId } from "./nextId";

it("gives two marks made in one millisecond different ids: a, the time and a page-wide counter in base 36", () => {
  const first = nextId(1_700_000_000_000);
  const second = nextId(1_700_000_000_000);
  const time = (1_700_000_000_000).toString(36);
  expect(first).toMatch(new RegExp(`^a${time}[0-9a-z]+$`));
  expect(second).not.toBe(first);
  const counter = (id: string) => parseInt(id.slice(1 + time.length), 36);
  expect(counter(second)).toBe(counter(first) + 1);
});
