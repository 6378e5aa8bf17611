// The first bytes of a picture carried as base64 (a data: address), enough to read its header:
// the size a decoder allocates is declared there, so the rest need never be decoded here.

/** Base64 characters read for a header: 192 KiB of picture, past a photo's EXIF data and thumbnail. */
export const HEAD_CHARS = 256 * 1024;

/** The bytes of `base64` (up to HEAD_CHARS characters of it, cut to whole groups); null when it is no base64. */
export function base64Head(base64: string): Uint8Array | null {
  const head = base64.slice(0, HEAD_CHARS);
  let binary: string;
  try {
    binary = atob(head.slice(0, head.length - (head.length % 4)));
  } catch {
    return null;
  }
  // Copied in a plain loop: Uint8Array.from with a mapping function walks the string's iterator
  // and calls the function once a byte, which in the web view's engine took tens of
  // milliseconds for each photo of a Word document on the page's thread (the loop takes one or
  // two).
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
