// An image by its URL, scaled to fit the panel; the overlay box is measured from the drawn
// image itself and shares its centre, so marks lie exactly over the image's pixels. Its header
// is read first: a picture that would decode past the pixel bound never reaches the decoder. A
// picture the web view cannot decode (a damaged JPEG, an SVG in an unknown encoding) is told
// by the failure line, with the file's default program offered. A large still picture is
// decoded in a worker at the size it is shown (ScaledPicture); should that fail, it is shown
// by an image element like any other.
import { useCallback, useEffect, useMemo, useState, type SyntheticEvent } from "react";

import type { RenderSize } from "../document-model";
import { OpenExternalButton } from "./OpenExternalButton";
import { pictureRefusal, PictureTooLargeError } from "./pictureBudget";
import { canDecodeOffThread, OFF_THREAD_PIXELS } from "./pictureDecoder";
import { readPictureSize, type PictureSize } from "./pictureHeader";
import { jpegOrientation, turned } from "./pictureOrientation";
import { CentredOverlay, PICTURE_AREA, ScaledPicture } from "./ScaledPicture";
import { svgRefusal } from "./svgPictures";
import type { ViewerProps } from "./types";
import { singleUnit, useObjectUrl } from "./util";
import { FAILURE_PREFIXES, failureLine, ViewerFailure } from "./ViewerFailure";

// An object URL is typed from the name: browsers find raster formats from their bytes, but an
// SVG image shows only under its own type.
const MIME_BY_EXTENSION: Readonly<Record<string, string>> = {
  svg: "image/svg+xml",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  bmp: "image/bmp",
  ico: "image/x-icon",
  avif: "image/avif",
};

function imageMime(path: string): string {
  return MIME_BY_EXTENSION[path.slice(path.lastIndexOf(".") + 1).toLowerCase()] ?? "application/octet-stream";
}

/** The failure line for a picture too large to decode, or null for one that may be shown. */
/** The web view could not decode the picture. */
export class PictureDecodeError extends Error {
  override name = "PictureDecodeError";
  constructor() {
    super("网页视图无法解码这张图片");
  }
}

function refusalOf(bytes: ArrayBuffer, size: PictureSize | null, mime: string): string | null {
  const refusal = size ? pictureRefusal(size) : mime === "image/svg+xml" ? svgRefusal(new Uint8Array(bytes)) : null;
  return refusal ? failureLine(FAILURE_PREFIXES.image, new PictureTooLargeError(refusal)) : null;
}

// A still picture of many pixels; an animation keeps to the image element, which plays it.
const decodedOffThread = (size: PictureSize | null) =>
  size !== null && size.frames === 1 && size.width * size.height > OFF_THREAD_PIXELS && canDecodeOffThread();

export default function ImageViewer({ doc, bytes, srcUrl, activeUnitId, onUnitsResolved, renderOverlay, openExternal }: ViewerProps) {
  const mime = imageMime(doc.sourcePath);
  const size = useMemo(() => readPictureSize(new Uint8Array(bytes)), [bytes]);
  const refusal = useMemo(() => refusalOf(bytes, size, mime), [bytes, size, mime]);
  // As the web view shows the picture: turned as a JPEG's EXIF orientation says.
  const shown = useMemo(
    () => size && turned(size.width, size.height, size.format === "jpeg" ? jpegOrientation(new Uint8Array(bytes)) : 1),
    [bytes, size],
  );
  const [offThreadFailed, setOffThreadFailed] = useState(false);
  // A refused picture gets no address at all, so that nothing can start decoding it.
  const url = useObjectUrl(bytes, refusal === null ? srcUrl : "", mime);
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [box, setBox] = useState<RenderSize | undefined>(undefined);
  const [undecoded, setUndecoded] = useState(false);

  const measure = useCallback(() => {
    if (image === null) return;
    const { width, height } = image.getBoundingClientRect();
    setBox((held) => (held && held.width === width && held.height === height ? held : { width, height }));
  }, [image]);

  useEffect(() => {
    if (image === null) return undefined;
    measure();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(image);
    return () => observer.disconnect();
  }, [image, measure]);

  const onLoad = (event: SyntheticEvent<HTMLImageElement>) => {
    const { naturalWidth, naturalHeight } = event.currentTarget;
    setLoaded(true);
    onUnitsResolved([singleUnit("图片", { width: naturalWidth, height: naturalHeight })]);
    measure();
  };

  const failure = refusal ?? (undecoded ? failureLine(FAILURE_PREFIXES.image, new PictureDecodeError()) : null);
  if (failure !== null) {
    return (
      <ViewerFailure text={failure}>
        <OpenExternalButton openExternal={openExternal} />
      </ViewerFailure>
    );
  }
  if (!offThreadFailed && decodedOffThread(size)) {
    return (
      <ScaledPicture
        natural={shown!}
        bytes={bytes}
        mime={mime}
        onLoaded={(natural) => onUnitsResolved([singleUnit("图片", natural)])}
        onFailed={() => setOffThreadFailed(true)}
        overlay={(natural) => renderOverlay(activeUnitId, natural)}
      />
    );
  }
  const natural = image ? { width: image.naturalWidth, height: image.naturalHeight } : { width: 0, height: 0 };
  return (
    <div className={PICTURE_AREA}>
      <img ref={setImage} src={url || undefined} alt="" onLoad={onLoad} onError={() => setUndecoded(true)} className="block max-h-full max-w-full object-contain" />
      {loaded && box && box.width > 0 && <CentredOverlay box={box}>{renderOverlay(activeUnitId, natural)}</CentredOverlay>}
    </div>
  );
}
