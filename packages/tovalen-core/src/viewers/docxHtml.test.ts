// @vitest-environment jsdom
// The converter's HTML made safe: what stays and what is taken out.
import { describe, expect, it } from "vitest";

import { docxPlainText, sanitizeDocxHtml } from "./docxHtml";

const PIXEL = "data:image/png;base64,iVBORw0KGgo=";

describe("sanitizeDocxHtml", () => {
  it.each([
    ["the converter's own tags", "<h1>T</h1><p><strong>b</strong> <em>i</em></p><table><tbody><tr><td>c</td></tr></tbody></table><ul><li>l</li></ul>", null],
    ["an inline picture", `<p><img src="${PIXEL}" alt="pic" /></p>`, `<p><img src="${PIXEL}" alt="pic"></p>`],
    ["a jump within the document", '<p><a href="#footnote-1" id="footnote-ref-1">[1]</a></p>', null],
    ["a javascript: link", '<p><a href="javascript:alert(1)">x</a></p>', "<p><a>x</a></p>"],
    ["a file: link", '<p><a href="file:///etc/passwd">x</a></p>', "<p><a>x</a></p>"],
    ["a remote link that would open elsewhere", '<p><a href="https://example.com/" target="_blank">x</a></p>', "<p><a>x</a></p>"],
    ["a remote picture", '<img src="https://example.com/t.png">', "<img>"],
    ["a picture of another data type", '<img src="data:text/html,&lt;script&gt;">', "<img>"],
    ["a script and a handler", '<p onclick="x()">a<script>alert(1)</script><img src=x onerror="alert(1)"></p>', "<p>a<img></p>"],
    ["a frame", '<iframe src="asset://localhost/x"></iframe><p>b</p>', "<p>b</p>"],
  ])("%s", (_, html, expected) => {
    expect(sanitizeDocxHtml(html)).toBe(expected ?? html);
  });
});

describe("docxPlainText", () => {
  it("turns every tag into a space, collapses white space and trims, leaving references as written", () => {
    expect(docxPlainText("<h1>Title</h1>\n<p>a&amp;b <strong>c</strong></p><p></p>")).toBe("Title a&amp;b c");
  });
});
