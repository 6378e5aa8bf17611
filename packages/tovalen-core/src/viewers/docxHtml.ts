// The Word converter's HTML made safe to insert into the page: its own tags and inline data:
// pictures stay; nothing can run, and links taken from the document's relationships
// (javascript:, file:, remote addresses) are no longer links. Jumps within the document stay.
import DOMPurify from "dompurify";

const purifier = DOMPurify(window);

purifier.addHook("afterSanitizeAttributes", (node) => {
  if (node.hasAttribute("href") && !(node.getAttribute("href") ?? "").startsWith("#")) {
    node.removeAttribute("href");
  }
  if (node.hasAttribute("src") && !/^data:image\//i.test(node.getAttribute("src") ?? "")) {
    node.removeAttribute("src");
  }
  node.removeAttribute("target");
});

export function sanitizeDocxHtml(html: string): string {
  return purifier.sanitize(html, { USE_PROFILES: { html: true } });
}

/** The document's plain text: every tag one space, runs of white space one space, trimmed. */
export function docxPlainText(html: string): string {
  return html.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim();
}
