// The worker that decodes pictures for the page: it is sent a picture's bytes as a blob, or as a
// data: URL as a converted document holds them, and the size the picture is shown at; it decodes
// and scales it here, off the page's thread, and answers with a bitmap of just that size (handed
// over, not copied).
export interface PictureRequest {
  id: number;
  picture: Blob | string;
  width: number;
  height: number;
}

/** The start of a data: URL's base64 (a whole number of groups of four), sent ahead of its request, whose URL holds the rest. */
export interface PicturePart {
  id: number;
  base64: string;
}

export type PictureAnswer = { id: number; bitmap: ImageBitmap } | { id: number; failure: string };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PictureRequest | PicturePart>) => void) | null;
  postMessage(answer: PictureAnswer, transfer?: Transferable[]): void;
};

const bytesOf = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

/** The parts of the base64 of each picture whose request has not yet come. */
const parts = new Map<number, Uint8Array<ArrayBuffer>[]>();

/** The bytes of a base64 data: URL ("data:image/jpeg;base64,…") after `before`, as a blob of its type. */
function dataUrlBlob(url: string, before: Uint8Array<ArrayBuffer>[]): Blob {
  const comma = url.indexOf(",");
  const type = url.slice(5, comma).replace(/;base64$/i, "");
  return new Blob([...before, bytesOf(url.slice(comma + 1))], { type });
}

scope.onmessage = ({ data }) => {
  if ("base64" in data) {
    const held = parts.get(data.id) ?? [];
    held.push(bytesOf(data.base64));
    parts.set(data.id, held);
    return;
  }
  const { id, picture, width, height } = data;
  const before = parts.get(id) ?? [];
  parts.delete(id);
  Promise.resolve()
    .then(() => createImageBitmap(typeof picture === "string" ? dataUrlBlob(picture, before) : picture, { resizeWidth: width, resizeHeight: height, resizeQuality: "high" }))
    .then(
      (bitmap) => scope.postMessage({ id, bitmap }, [bitmap]),
      (error: unknown) => scope.postMessage({ id, failure: String(error) }),
    );
};
