// The worker that decodes a picture for the picture viewer: it is sent the picture's bytes as a
// blob and the size the picture is shown at, decodes and scales it here, off the page's thread,
// and answers with a bitmap of just that size (handed over, not copied).
export interface PictureRequest {
  id: number;
  blob: Blob;
  width: number;
  height: number;
}

export type PictureAnswer = { id: number; bitmap: ImageBitmap } | { id: number; failure: string };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PictureRequest>) => void) | null;
  postMessage(answer: PictureAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = ({ data: { id, blob, width, height } }) => {
  createImageBitmap(blob, { resizeWidth: width, resizeHeight: height, resizeQuality: "high" }).then(
    (bitmap) => scope.postMessage({ id, bitmap }, [bitmap]),
    (error: unknown) => scope.postMessage({ id, failure: String(error) }),
  );
};
