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

export type PictureAnswer = { id: number; bitmap: ImageBitmap } | { id: number; failure: string };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PictureRequest>) => void) | null;
  postMessage(answer: PictureAnswer, transfer?: Transferable[]): void;
};

/** The bytes of a base64 data: URL ("data:image/jpeg;base64,…") as a blob of its type. */
function dataUrlBlob(url: string): Blob {
  const comma = url.indexOf(",");
  const type = url.slice(5, comma).replace(/;base64$/i, "");
  const text = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type });
}

scope.onmessage = ({ data: { id, picture, width, height } }) => {
  Promise.resolve()
    .then(() => createImageBitmap(typeof picture === "string" ? dataUrlBlob(picture) : picture, { resizeWidth: width, resizeHeight: height, resizeQuality: "high" }))
    .then(
      (bitmap) => scope.postMessage({ id, bitmap }, [bitmap]),
      (error: unknown) => scope.postMessage({ id, failure: String(error) }),
    );
};
