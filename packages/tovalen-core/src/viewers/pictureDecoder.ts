// Large pictures decoded in a worker at the size they are shown: the web view decodes an image
// element's pixels on the page's thread the first time it paints it, which for a photo of tens
// of megapixels holds the page for seconds. Here the worker decodes the file and scales it to
// the requested size; the page only draws a bitmap of the size it shows.
import type { PictureAnswer, PictureRequest } from "./pictureWorker";

/** Pictures of more pixels than this are decoded in the worker; smaller ones cost the page little. */
export const OFF_THREAD_PIXELS = 2_000_000;

/** Whether this page can decode pictures in a worker. */
export const canDecodeOffThread = () => typeof Worker !== "undefined" && typeof createImageBitmap === "function";

/** One picture's decoder: a worker of its own, asked for the picture at a size at a time. */
export class PictureDecoder {
  private readonly worker = new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" });
  // Made once: a blob is handed to the worker without copying the picture again.
  private readonly blob: Blob;
  private readonly waiting = new Map<number, { resolve(bitmap: ImageBitmap): void; reject(error: Error): void }>();
  private next = 0;

  constructor(bytes: ArrayBuffer, mime: string) {
    this.blob = new Blob([bytes], { type: mime });
    this.worker.onmessage = ({ data }: MessageEvent<PictureAnswer>) => {
      const request = this.waiting.get(data.id);
      this.waiting.delete(data.id);
      if ("bitmap" in data) {
        if (request) request.resolve(data.bitmap);
        else data.bitmap.close();
      } else request?.reject(new Error(data.failure));
    };
    this.worker.onerror = (event) => this.failAll(new Error(event.message || "图片解码进程无法启动"));
  }

  /** The picture decoded and scaled to `width` × `height` device pixels. */
  scaled(width: number, height: number): Promise<ImageBitmap> {
    const id = this.next++;
    const request: PictureRequest = { id, blob: this.blob, width, height };
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage(request);
    });
  }

  /** Ends the worker; a bitmap still on its way is dropped. */
  close(): void {
    this.worker.terminate();
    this.waiting.clear();
  }

  private failAll(error: Error): void {
    for (const request of this.waiting.values()) request.reject(error);
    this.waiting.clear();
  }
}
