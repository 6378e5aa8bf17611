// Large pictures decoded in a worker at the size they are shown: the web view decodes an image
// element's pixels on the page's thread the first time it paints it, and scales the decoded
// picture on that thread each time it paints it, which for a photo of tens of megapixels holds
// the page for seconds (asking for the element's decoding to be asynchronous, or decoding it
// before it is inserted, leaves the scaling there). Here the worker decodes the file and scales
// it to the requested size; the page only draws a bitmap of the size it shows.
import { nextTask } from "./nextTask";
import type { PictureAnswer, PicturePart, PictureRequest } from "./pictureWorker";

/** Pictures of more pixels than this are decoded in the worker; smaller ones cost the page little. */
export const OFF_THREAD_PIXELS = 2_000_000;

/**
 * Base64 characters of a data: URL sent to the worker in one message: copying a photo's tens of
 * megabytes in one message would hold the page's thread for a quarter of a second or more.
 */
const PART_CHARS = 1 << 20;

/** Whether this page can decode pictures in a worker. */
export const canDecodeOffThread = () => typeof Worker !== "undefined" && typeof createImageBitmap === "function";

interface Waiting {
  request: PictureRequest;
  resolve(bitmap: ImageBitmap): void;
  reject(error: Error): void;
}

/**
 * One worker that decodes pictures one at a time, in the order they are asked for: a picture
 * being decoded takes four bytes a pixel of its full size, so only one is ever held so.
 */
export class PictureQueue {
  private readonly worker = new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" });
  private readonly queue: Waiting[] = [];
  private current: Waiting | null = null;
  private next = 0;
  private closed = false;

  constructor() {
    this.worker.onmessage = ({ data }: MessageEvent<PictureAnswer>) => {
      const done = this.current;
      if (done === null || done.request.id !== data.id) {
        if ("bitmap" in data) data.bitmap.close();
        return;
      }
      this.current = null;
      if ("bitmap" in data) done.resolve(data.bitmap);
      else done.reject(new Error(data.failure));
      this.send();
    };
    this.worker.onerror = (event) => this.failAll(new Error(event.message || "图片解码进程无法启动"));
  }

  /** `picture` (its bytes, or a data: URL) decoded and scaled to `width` × `height` device pixels. */
  scaled(picture: Blob | string, width: number, height: number): Promise<ImageBitmap> {
    return new Promise((resolve, reject) => {
      if (this.closed) return reject(new Error("图片解码进程已结束"));
      this.queue.push({ request: { id: this.next++, picture, width, height }, resolve, reject });
      this.send();
    });
  }

  /** Ends the worker; pictures still waiting or on their way are dropped. */
  close(): void {
    this.closed = true;
    this.worker.terminate();
    this.queue.length = 0;
    this.current = null;
  }

  private send(): void {
    if (this.current !== null || this.closed) return;
    const waiting = this.queue.shift();
    if (waiting === undefined) return;
    this.current = waiting;
    void this.post(waiting.request);
  }

  /** Sends `request`; a long data: URL goes a part at a time, the page's thread given back between parts. */
  private async post(request: PictureRequest): Promise<void> {
    const { picture } = request;
    if (typeof picture === "string" && picture.length > PART_CHARS) {
      const start = picture.indexOf(",") + 1;
      let at = start;
      for (; picture.length - at > PART_CHARS; at += PART_CHARS) {
        const part: PicturePart = { id: request.id, base64: picture.slice(at, at + PART_CHARS) };
        this.worker.postMessage(part);
        await nextTask();
        if (this.current?.request !== request) return;
      }
      request = { ...request, picture: picture.slice(0, start) + picture.slice(at) };
    }
    this.worker.postMessage(request);
  }

  private failAll(error: Error): void {
    const failed = this.current ? [this.current, ...this.queue] : [...this.queue];
    this.current = null;
    this.queue.length = 0;
    for (const waiting of failed) waiting.reject(error);
  }
}

/** One picture's decoder: a worker of its own, asked for the picture at a size at a time. */
export class PictureDecoder {
  private readonly queue = new PictureQueue();
  // Made once: a blob is handed to the worker without copying the picture again.
  private readonly blob: Blob;

  constructor(bytes: ArrayBuffer, mime: string) {
    this.blob = new Blob([bytes], { type: mime });
  }

  /** The picture decoded and scaled to `width` × `height` device pixels. */
  scaled(width: number, height: number): Promise<ImageBitmap> {
    return this.queue.scaled(this.blob, width, height);
  }

  /** Ends the worker; a bitmap still on its way is dropped. */
  close(): void {
    this.queue.close();
  }
}
