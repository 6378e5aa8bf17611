// What the web page viewer frames and what it looks through, by the page's size: the panel reads
// a page past what is looked through only as far as the text viewer shows it.

/**
 * The largest page the frame shows: laid out, a page of paragraphs costs the web view some 75
 * times its bytes, so 8 MiB of them about 0.6 GB. The window's local-file origin holds a
 * previewed page's text answers (pages a link leads to, style sheets) to the same figure.
 */
export const HTML_PREVIEW_MAX_BYTES = 8 * 1024 * 1024;

/**
 * The largest page whose embedded pictures are looked for: what the window's local-file origin
 * serves of one answer beside the first, and the most a page saved as one file reasonably holds.
 */
export const HTML_PREVIEW_SCAN_BYTES = 64 * 1024 * 1024;
