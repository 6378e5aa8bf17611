// Text-only steps over the converter's HTML, which need no document and run where the converter
// runs: its check boxes as the characters Word shows, and the document's plain text.

// The converter writes a check box, whether a content control or a legacy form field, as exactly
// one of these two elements; text of the document never comes out as "<".
const CHECK_BOX = /<input type="checkbox"( checked="checked")? \/>/g;

/** The converter's check boxes as ☒ (checked) and ☐, the characters the document shows. */
export function checkBoxesAsText(html: string): string {
  return html.replace(CHECK_BOX, (_, checked: string | undefined) => (checked ? "☒" : "☐"));
}

/** The document's plain text: every tag one space, runs of white space one space, trimmed. */
export function docxPlainText(html: string): string {
  return html.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim();
}
