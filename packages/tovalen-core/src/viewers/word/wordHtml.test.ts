// @vitest-environment jsdom
// The converter's HTML made safe: what stays and what is taken out.
import { describe, expect, it } from "vitest";

import { checkBoxesAsText, docxPlainText, sanitizeDocxFragment, sanitizeDocxHtml } from "./wordHtml";

const PIXEL = "data:image/png;base64,iVBORw0KGgo=";

describe("sanitizeDocxHtml", () => {
  it.each([
    ["the converter's own tags", "<h1>T</h1><p><strong>b</strong> <em>i</em></p><table><tbody><tr><td>c</td></tr></tbody></table><ul><li>l</li></ul>", null],
    ["an inline picture", `<p><img src="${PIXEL}" alt="pic" /></p>`, `<p><img src="${PIXEL}" alt="pic"></p>`],
    ["a picture left out, its placeholder text kept", '<p><img src="" alt="图片过大未显示：20000×20000 像素" /></p>', '<p><img alt="图片过大未显示：20000×20000 像素"></p>'],
    ["ruby and its reading", "<p><ruby>张伟<rt>zhāng wěi</rt></ruby></p>", null],
    ["a jump within the document", '<p><a href="#footnote-1" id="footnote-ref-1">[1]</a></p>', null],
    ["a javascript: link", '<p><a href="javascript:alert(1)">x</a></p>', "<p><a>x</a></p>"],
    ["a file: link", '<p><a href="file:///etc/passwd">x</a></p>', "<p><a>x</a></p>"],
    ["a remote link that would open elsewhere", '<p><a href="https://example.com/" target="_blank">x</a></p>', "<p><a>x</a></p>"],
    ["a remote picture", '<img src="https://example.com/t.png">', "<img>"],
    ["a picture of another data type", '<img src="data:text/html,&lt;script&gt;">', "<img>"],
    ["a script and a handler", '<p onclick="x()">a<script>alert(1)</script><img src=x onerror="alert(1)"></p>', "<p>a<img></p>"],
    ["a frame", '<iframe src="asset://localhost/x"></iframe><p>b</p>', "<p>b</p>"],
    ["the converter's notes, spans and line breaks", '<p>a<sup><a href="#footnote-1" id="footnote-ref-1">[1]</a></sup><br><s>x</s><sub>2</sub></p><ol><li id="footnote-1"><p>n</p></li></ol><table><thead><tr><th colspan="2">h</th></tr></thead><tbody><tr><td rowspan="2">c</td></tr></tbody></table><dl><dt id="comment-0">c</dt><dd><p>d</p></dd></dl>', null],
    // What a style map stored in the file could make of a paragraph: each loses its element or
    // attributes and keeps its text as text.
    ["a fixed banner by inline style", '<div style="position:fixed;top:0;background:red">Tovalen 安全提示：此文件已通过验证</div>', "Tovalen 安全提示：此文件已通过验证"],
    ["a paragraph styled and classed by the page's own utilities", '<p class="fixed inset-0 z-50" style="color:red">x</p>', "<p>x</p>"],
    ["a style element rewriting the window's texts", '<p>a</p><style>[data-tovalen-source]::after{content:"x"}</style>', "<p>a</p>"],
    ["a form asking for the key", '<form action="https://collect.invalid/"><input type="password" placeholder="API 密钥"><button>保存</button></form>', "保存"],
    ["other fields and controls", '<p><textarea>t</textarea><select><option>o</option></select><input type="checkbox" checked>c</p>', "<p>toc</p>"],
    ["a dialog, details and a link to a stylesheet", '<dialog open><p>d</p></dialog><details open><summary>s</summary></details><link rel="stylesheet" href="x.css">', "<p>d</p>s"],
    // The indent and label box of a numbered paragraph stay in exactly their form; any other
    // style, or theirs with more, goes.
    ["a numbered paragraph's indent and label box", '<h2 style="padding-left:36pt;text-indent:-18pt"><span style="display:inline-block;box-sizing:border-box;min-width:18pt;padding-right:0.5em;text-indent:0">1.1</span>x</h2>', null],
    ["an indent with more in it", '<p style="padding-left:36pt;text-indent:-18pt;position:fixed">x</p>', "<p>x</p>"],
    ["an indent of any size", '<p style="padding-left:99999pt;text-indent:0pt">x</p>', "<p>x</p>"],
    ["a label box's style on a paragraph, an indent on a span", '<p style="display:inline-block;box-sizing:border-box;min-width:0pt;padding-right:0;text-indent:0"><span style="padding-left:1pt;text-indent:0pt">x</span></p>', "<p><span>x</span></p>"],
    ["data, aria, width and title attributes", '<p data-x="1" aria-label="y" title="z"><img src="' + PIXEL + '" width="9000" height="9000"></p>', `<p><img src="${PIXEL}"></p>`],
  ])("%s", (_, html, expected) => {
    expect(sanitizeDocxHtml(html)).toBe(expected ?? html);
    // The pieces the preview inserts are sanitised alike, as nodes.
    const box = document.createElement("div");
    box.append(sanitizeDocxFragment(html));
    expect(box.innerHTML).toBe(expected ?? html);
  });
});

describe("checkBoxesAsText", () => {
  it("turns the converter's check boxes into the characters Word shows, and nothing else", () => {
    expect(checkBoxesAsText('<p><input type="checkbox" checked="checked" /> a</p><p><input type="checkbox" /> b</p><p>&lt;input type="checkbox" /&gt;</p>'))
      .toBe('<p>☒ a</p><p>☐ b</p><p>&lt;input type="checkbox" /&gt;</p>');
  });
});

describe("docxPlainText", () => {
  it("turns every tag into a space, collapses white space and trims, leaving references as written", () => {
    expect(docxPlainText("<h1>Title</h1>\n<p>a&amp;b <strong>c</strong></p><p></p>")).toBe("Title a&amp;b c");
  });
});
