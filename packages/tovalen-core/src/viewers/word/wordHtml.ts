// The Word converter's HTML made safe to insert into the page. Only what the converter itself
// writes for a document without a style map of its own stays: headings, paragraphs, lists,
// tables, emphasis, notes, ruby, links and inline data: pictures, with the few attributes those
// carry, and the indents and label boxes of numbered paragraphs written by wordLabelHtml, whose
// styles are kept only in exactly that form. Nothing can run, be styled otherwise, take input or
// cover the page; links taken from the
// document's relationships (javascript:, file:, remote addresses) are no longer links. Jumps
// within the document stay. Check boxes, which the converter writes as input fields, become the
// characters Word shows for them before anything is sanitised (wordText). As nodes to insert,
// the pictures' data: URLs are taken out before the HTML is parsed (the parser and the
// sanitiser would go through a photo's megabytes of base64 several times on the page's thread)
// and put back after, or set aside to be decoded in a worker (wordLargePictures).
import DOMPurify from "dompurify";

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

/** Where the pictures of HTML being inserted go: true when `img` was set aside for `url`. */
export interface PictureSetAside {
  setAside(img: Element, url: string): boolean;
}

// A picture's data: URL as the converter writes it: every attribute in double quotes, a quote
// in a value written as "&quot;" (a text may hold one as it is, but never a "<").
const PICTURE_SOURCE = ' src="data:image/';
/** The address a picture taken out of the HTML is parsed with, ended by its index among those taken. */
const TAKEN = "data:image/taken,";

/** `html` with each picture's data: URL taken out (its address naming its index), and the URLs. */
function takePictures(html: string): { html: string; urls: string[] } {
  const urls: string[] = [];
  const parts: string[] = [];
  let from = 0;
  for (let at = html.indexOf(PICTURE_SOURCE); at >= 0; at = html.indexOf(PICTURE_SOURCE, from)) {
    const start = at + PICTURE_SOURCE.indexOf("data:");
    const end = html.indexOf('"', start);
    if (end < 0) break;
    // Only within a picture's start tag: the last "<" before it opens an img, not yet closed.
    const tag = html.lastIndexOf("<", at);
    if (!html.startsWith("<img ", tag) || html.indexOf(">", tag) < at) {
      parts.push(html.slice(from, start));
      from = start;
      continue;
    }
    parts.push(html.slice(from, start), TAKEN + urls.length);
    urls.push(html.slice(start, end));
    from = end;
  }
  parts.push(html.slice(from));
  return { html: parts.join(""), urls };
}

/** The pictures taken out of the HTML being sanitised to be inserted, and where they go. */
let taken: { urls: string[]; pictures: PictureSetAside } | null = null;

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
  const src = taken && node.getAttribute("src");
  if (taken && src?.startsWith(TAKEN)) {
    const url = taken.urls[Number(src.slice(TAKEN.length))];
    if (url === undefined) node.removeAttribute("src");
    else if (!(node.nodeName === "IMG" && taken.pictures.setAside(node, url))) node.setAttribute("src", url);
  }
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

/**
 * The same, as nodes of this page ready to be inserted; with `pictures`, each picture's data: URL
 * is kept out of the parsing, and the picture offered to `pictures` before its URL is put back.
 */
export function sanitizeDocxFragment(html: string, pictures?: PictureSetAside): DocumentFragment {
  const sanitize = (text: string) => purifier.sanitize(text, { ...CONFIG, RETURN_DOM_FRAGMENT: true }) ?? document.createDocumentFragment();
  if (!pictures) return sanitize(html);
  const light = takePictures(html);
  taken = { urls: light.urls, pictures };
  try {
    return sanitize(light.html);
  } finally {
    taken = null;
  }
}
