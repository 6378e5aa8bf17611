// A Word document's large pictures drawn from bitmaps a worker decoded at the size they are
// shown: the web view decodes a picture's pixels on the page's thread when it first paints it,
// and scales them there each time it paints it, which for a photo of tens of megapixels holds
// the page for seconds. The sanitiser offers each picture to the column's pictures, which set a
// large one's data: URL aside, so that the web view never loads it; before its piece is
// inserted, the picture becomes a canvas laid out as the picture would be (its natural width,
// never wider than its column, its proportions kept), which is drawn once the worker has
// decoded the picture at that size.
import { base64Head, HEAD_CHARS } from "../base64Head";
import { canDecodeOffThread, OFF_THREAD_PIXELS, type PictureQueue } from "../pictureDecoder";
import { readPictureSize, type PictureSize } from "../pictureHeader";
import { jpegOrientation, turned } from "../pictureOrientation";
import type { PictureSetAside } from "./wordHtml";

/** The attribute that names a large picture set aside, until it is decoded. */
const SET_ASIDE = "data-docx-picture";

/** The first bytes of the picture a base64 data: URL holds, its header among them; null for another URL. */
function dataUrlHead(url: string): Uint8Array | null {
  const comma = url.indexOf(",");
  if (comma < 0 || !/;base64$/i.test(url.slice(0, comma))) return null;
  return base64Head(url.slice(comma + 1, comma + 1 + HEAD_CHARS));
}

/** Whether a picture of `size` is decoded in the worker: a still of more pixels than the page decodes cheaply. */
const decodedOffThread = (size: PictureSize | null): size is PictureSize =>
  size !== null && size.frames === 1 && size.width * size.height > OFF_THREAD_PIXELS;

/** Decodes the pictures of a column: one worker, made when the first picture comes, ended with the column. */
export class ColumnPictures implements PictureSetAside {
  private queue: PictureQueue | null = null;
  /** The pictures set aside and not yet put in: their data: URLs and the size they are shown at. */
  private readonly aside = new Map<string, { url: string; width: number; height: number }>();
  private next = 0;

  constructor(
    private readonly makeQueue: () => PictureQueue,
    /** The widest the column's pictures are shown, in CSS pixels. */
    private readonly widest: () => number,
  ) {}

  /**
   * Sets a large picture (an img element the sanitiser has kept, of data: URL `url`) aside, with
   * the size it is shown at as its header declares it; smaller pictures, animations and pictures
   * whose size cannot be read are not, nor any where the page cannot decode in a worker.
   */
  setAside(img: Element, url: string): boolean {
    if (!canDecodeOffThread()) return false;
    const head = dataUrlHead(url);
    const size = head && readPictureSize(head);
    if (!decodedOffThread(size)) return false;
    // Laid out and decoded as the web view shows it: turned as its EXIF data says.
    const shown = turned(size.width, size.height, size.format === "jpeg" ? jpegOrientation(head!) : 1);
    const key = String(this.next++);
    this.aside.set(key, { url, ...shown });
    img.removeAttribute("src");
    img.setAttribute(SET_ASIDE, key);
    return true;
  }

  /** Puts a canvas in place of each picture of `piece` set aside, and has it drawn. */
  replaceSetAside(piece: ParentNode): void {
    for (const img of Array.from(piece.querySelectorAll(`img[${SET_ASIDE}]`))) {
      const key = img.getAttribute(SET_ASIDE)!;
      const picture = this.aside.get(key);
      this.aside.delete(key);
      if (picture === undefined) continue;
      const { url, width, height } = picture;
      const canvas = document.createElement("canvas");
      canvas.setAttribute(SET_ASIDE, "");
      canvas.setAttribute("role", "img");
      const alt = img.getAttribute("alt");
      if (alt) canvas.setAttribute("aria-label", alt);
      // Shown as the picture would be: its natural width at most, and no wider than its column.
      const shown = Math.min(width, this.widest());
      const ratio = typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1;
      canvas.width = Math.max(1, Math.round(shown * ratio));
      canvas.height = Math.max(1, Math.round((shown * height * ratio) / width));
      Object.assign(canvas.style, { width: `${width}px`, maxWidth: "100%", height: "auto" });
      img.replaceWith(canvas);
      this.queue ??= this.makeQueue();
      this.queue.scaled(url, canvas.width, canvas.height).then(
        (bitmap) => {
          canvas.getContext("2d")?.drawImage(bitmap, 0, 0);
          bitmap.close();
          canvas.setAttribute(SET_ASIDE, "drawn");
        },
        // A picture the worker cannot decode is left to the web view, as any other.
        () => {
          if (!canvas.isConnected) return;
          const shownAsBefore = document.createElement("img");
          shownAsBefore.src = url;
          if (alt) shownAsBefore.alt = alt;
          canvas.replaceWith(shownAsBefore);
        },
      );
    }
  }

  /** Ends the worker: pictures not yet drawn are dropped with their column. */
  close(): void {
    this.queue?.close();
    this.queue = null;
    this.aside.clear();
  }
}
