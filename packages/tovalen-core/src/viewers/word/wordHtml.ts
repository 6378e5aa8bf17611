// The Word converter's HTML made safe to insert into the page. Only what the converter itself
// writes for a document without a style map of its own stays: headings, paragraphs, lists,
// tables, emphasis, notes, ruby, links and inline data: pictures, with the few attributes those
// carry, and the indents and label boxes of numbered paragraphs written by wordLabelHtml, whose
// styles are kept only in exactly that form. Nothing can run, be styled otherwise, take input or
// cover the page; links taken from the
// document's relationships (javascript:, file:, remote addresses) are no longer links. Jumps
// within the document stay. Check boxes, which the converter writes as input fields, become the
// characters Word shows for them before anything is sanitised (wordText). As nodes to insert,
// large pictures have their data: URLs set aside, to be decoded in a worker (wordLargePictures).
import DOMPurify from "dompurify";

import { setAsideLarge } from "./wordLargePictures";
import { LABEL_BOX_STYLE, PARAGRAPH_STYLE } from "./wordLabelHtml";

/** The elements the converter writes with its default style map. */
const DOCX_TAGS = [
  "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li",
  "table", "thead", "tbody", "tr", "th", "td",
  "strong", "em", "s", "sub", "sup", "br", "a", "img", "dl", "dt", "dd", "ruby", "rt", "span",
];
/** Their attributes: link targets and anchors, pictures, cell spans, a label's indent. */
const DOCX_ATTRIBUTES = ["href", "id", "src", "alt", "colspan", "rowspan", "style"];

const purifier = DOMPurify(window);

/** Whether the pictures being sanitised are to be inserted, so that large ones are set aside. */
let inserting = false;

purifier.addHook("uponSanitizeAttribute", (node, data) => {
  if (data.attrName !== "style") return;
  const allowed = node.nodeName === "SPAN" ? LABEL_BOX_STYLE : /^(P|H[1-6])$/.test(node.nodeName) ? PARAGRAPH_STYLE : null;
  if (!allowed || !allowed.test(data.attrValue)) data.keepAttr = false;
});

purifier.addHook("afterSanitizeAttributes", (node) => {
  if (node.hasAttribute("href") && !(node.getAttribute("href") ?? "").startsWith("#")) {
    node.removeAttribute("href");
  }
  if (node.hasAttribute("src") && !/^data:image\//i.test(node.getAttribute("src") ?? "")) {
    node.removeAttribute("src");
  }
  if (inserting && node.nodeName === "IMG") setAsideLarge(node);
});

const CONFIG = {
  ALLOWED_TAGS: DOCX_TAGS,
  ALLOWED_ATTR: DOCX_ATTRIBUTES,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
};

export { checkBoxesAsText, docxPlainText } from "./wordText";

export function sanitizeDocxHtml(html: string): string {
  return purifier.sanitize(html, CONFIG);
}

/** The same, as nodes of this page ready to be inserted. */
export function sanitizeDocxFragment(html: string): DocumentFragment {
  inserting = true;
  try {
    return purifier.sanitize(html, { ...CONFIG, RETURN_DOM_FRAGMENT: true }) ?? document.createDocumentFragment();
  } finally {
    inserting = false;
  }
}
