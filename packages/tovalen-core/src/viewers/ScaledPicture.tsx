// A large still picture drawn from a bitmap that a worker decoded at the size it is shown (see
// pictureDecoder), laid out as the picture viewer lays out an image: scaled to fit the area,
// never past its natural size, its proportions kept, centred. The natural size (turned as the
// file's orientation says) is the one its header gives: no image element is handed the file,
// since one that only loads a 50 MP photo, never painted, holds the page's thread for a quarter
// of a second or more as it takes the bytes in. When the area or the screen's pixel ratio
// changes, the picture is decoded again at the new size; the bitmap already drawn stays,
// stretched, until then.
import { useEffect, useRef, useState, type ReactNode } from "react";

import type { RenderSize } from "../document-model";
import { PictureDecoder } from "./pictureDecoder";
import { useElementSize } from "./useElementSize";

// The area's inner spacing on each side (p-4), which the picture is fitted within.
const AREA_SPACING = 16;

interface Props {
  /** The picture's size as shown, turned as its orientation says. */
  natural: RenderSize;
  bytes: ArrayBuffer;
  mime: string;
  onLoaded(natural: RenderSize): void;
  /** The picture could not be read or decoded off the page's thread. */
  onFailed(): void;
  overlay(natural: RenderSize, box: RenderSize): ReactNode;
}

/** The size, in CSS pixels, of `natural` fitted within `inner`: scaled down only, proportions kept. */
export function fittedSize(natural: RenderSize, inner: RenderSize): RenderSize {
  const scale = Math.min(1, inner.width / natural.width, inner.height / natural.height);
  return { width: natural.width * scale, height: natural.height * scale };
}

/** The picture viewer's area: it takes the panel's remaining height and centres the picture. */
export const PICTURE_AREA = "relative flex min-h-0 flex-1 items-center justify-center overflow-auto bg-black/20 p-4";

/** The overlay's box: exactly `box` in size, sharing the centre of the area and so of the picture. */
export function CentredOverlay({ box, children }: { box: RenderSize; children: ReactNode }) {
  return (
    <div className="pointer-events-none absolute top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2" style={{ width: box.width, height: box.height }}>
      {children}
    </div>
  );
}

export function ScaledPicture({ natural, bytes, mime, onLoaded, onFailed, overlay }: Props) {
  const [setArea, area] = useElementSize<HTMLDivElement>();
  const [drawn, setDrawn] = useState(false);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const failed = useRef(onFailed);
  failed.current = onFailed;
  const loaded = useRef(onLoaded);
  loaded.current = onLoaded;

  const [decoder, setDecoder] = useState<PictureDecoder | null>(null);
  useEffect(() => {
    const made = new PictureDecoder(bytes, mime);
    setDecoder(made);
    return () => made.close();
  }, [bytes, mime]);

  const inner = area && { width: Math.max(area.width - 2 * AREA_SPACING, 1), height: Math.max(area.height - 2 * AREA_SPACING, 1) };
  const box = inner ? fittedSize(natural, inner) : null;
  const ratio = typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const deviceWidth = box ? Math.max(1, Math.round(box.width * ratio)) : 0;
  const deviceHeight = box ? Math.max(1, Math.round(box.height * ratio)) : 0;

  useEffect(() => {
    if (decoder === null || deviceWidth === 0) return undefined;
    let current = true;
    decoder.scaled(deviceWidth, deviceHeight).then(
      (bitmap) => {
        const target = canvas.current;
        if (!current || target === null) return bitmap.close();
        target.width = bitmap.width;
        target.height = bitmap.height;
        target.getContext("2d")?.drawImage(bitmap, 0, 0);
        bitmap.close();
        setDrawn(true);
        loaded.current(natural);
      },
      () => current && failed.current(),
    );
    return () => {
      current = false;
    };
  }, [decoder, natural, deviceWidth, deviceHeight]);

  return (
    <div ref={setArea} className={PICTURE_AREA}>
      <canvas
        ref={canvas}
        data-picture=""
        data-natural-width={natural.width}
        data-natural-height={natural.height}
        className="block"
        style={box ? { width: box.width, height: box.height } : { width: 0, height: 0 }}
      />
      {drawn && box && <CentredOverlay box={box}>{overlay(natural, box)}</CentredOverlay>}
    </div>
  );
}
