// The converter's HTML of the runs and bookmarks wordDocumentMarks wrote: a numbered
// paragraph's bookmark and label become the paragraph's indent and a label box as wide as the
// hanging indent, a placeholder's run becomes a picture without an address whose alternative
// text says what was there, drawn as a box like a picture left out. The styles written here are
// the only ones the sanitiser keeps (docxHtml).
import { INDENT_BOOKMARK, LABEL_STYLE, LEFT_OUT_STYLE, LEFT_OUT_TEXTS } from "./wordDocumentMarks";

const LABEL_CLASS = "tovalen-list-label";
const LEFT_OUT_CLASS = "tovalen-left-out";

/** The conversion's style map lines for the two run styles; each run is an element of its own. */
export const MARK_STYLE_MAP = [`r.${LABEL_STYLE} => span.${LABEL_CLASS}:fresh`, `r.${LEFT_OUT_STYLE} => span.${LEFT_OUT_CLASS}:fresh`];

const LENGTH = "-?\\d{1,3}(?:\\.\\d{1,2})?(?:pt|em)";

/** The paragraph's style: its left indent and its first line's. */
export const PARAGRAPH_STYLE = new RegExp(`^padding-left:${LENGTH};text-indent:${LENGTH}$`);
/** The label's style: a box of a least width, its own text not indented. */
export const LABEL_BOX_STYLE = new RegExp(`^display:inline-block;box-sizing:border-box;min-width:${LENGTH};padding-right:(?:0|0\\.5em);text-indent:0$`);

const LABEL = new RegExp(
  `(<(?:p|h[1-6])>)?<a id="${INDENT_BOOKMARK}_(${LENGTH})_(${LENGTH})_(${LENGTH})"></a><span class="${LABEL_CLASS}">`,
  "g",
);
const LEFT_OVER_LABEL = new RegExp(`<span class="${LABEL_CLASS}">`, "g");
const LEFT_OVER_BOOKMARK = new RegExp(`<a id="${INDENT_BOOKMARK}_[^"]*"></a>`, "g");
const LEFT_OUT = new RegExp(`<span class="${LEFT_OUT_CLASS}">(${Object.values(LEFT_OUT_TEXTS).join("|")})</span>`, "g");
const LEFT_OVER_LEFT_OUT = new RegExp(`<span class="${LEFT_OUT_CLASS}">`, "g");

const box = (width: string) =>
  `<span style="display:inline-block;box-sizing:border-box;min-width:${width};padding-right:${/^0(pt|em)$/.test(width) ? "0" : "0.5em"};text-indent:0">`;

/** The HTML with labels, indents and placeholders in place of the marks' runs and bookmarks. */
export function marksAsHtml(html: string): string {
  if (!html.includes("tovalen-")) return html;
  return html
    .replace(LABEL, (_, start: string | undefined, left: string, first: string, width: string) => {
      const paragraph = start === undefined ? "" : `${start.slice(0, -1)} style="padding-left:${left};text-indent:${first}">`;
      return paragraph + box(width);
    })
    .replace(LEFT_OVER_BOOKMARK, "")
    .replace(LEFT_OVER_LABEL, "<span>")
    .replace(LEFT_OUT, '<img alt="$1" />')
    .replace(LEFT_OVER_LEFT_OUT, "<span>");
}
