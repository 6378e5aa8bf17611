// From a file name alone: the format the panel shows a file as, and the lazily loaded viewer
// that shows it. The extension table repeats the core's format registry (ids, extensions,
// viewer names); it is static so that the build sees every viewer module by name and cuts each
// into a piece of its own, fetched only when a file of its format is first shown.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

import type { TovalenFormat } from "../document-model";
import type { ViewerProps } from "./types";
import { FAILURE_PREFIXES } from "./ViewerFailure";

const FORMAT_EXTENSIONS: ReadonlyArray<readonly [TovalenFormat, readonly string[]]> = [
  ["image", ["png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "ico", "avif"]],
  ["html", ["html", "htm"]],
  ["text", ["txt", "md", "markdown", "json", "yaml", "yml", "toml", "csv", "log", "xml"]],
  ["pdf", ["pdf"]],
  ["docx", ["docx"]],
  ["xlsx", ["xlsx"]],
  ["pptx-outline", ["pptx"]],
  ["archive", ["zip", "jar", "apk", "docm", "xlsm", "pptm", "epub"]],
  ["archive-external", ["rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "iso", "cab"]],
  ["psd", ["psd"]],
  ["model3d", ["stl", "obj", "gltf", "glb"]],
  ["cad2d", ["dxf"]],
];

const EXT_TO_FORMAT: ReadonlyMap<string, TovalenFormat> = new Map(
  FORMAT_EXTENSIONS.flatMap(([format, extensions]) => extensions.map((ext) => [ext, format] as const)),
);

/** The core's refusal texts for the legacy binary Office files, shown to the user unchanged. */
export const REFUSED_EXTENSIONS: Readonly<Record<string, string>> = {
  doc: "旧版 .doc 是二进制格式：Tovalen 不伪造「无损可编辑」。请保留原件后用 Word/WPS/LibreOffice 另存为 .docx，再执行 inspect/apply。",
  xls: "旧版 .xls 是二进制格式，请先另存为 .xlsx。",
  ppt: "旧版 .ppt 是二进制格式，请先另存为 .pptx。",
};

type ViewerModule = { default: ComponentType<ViewerProps> };

// How a viewer joins: it is a module of its own in this folder whose default export is a
// component taking ViewerProps (types.ts; the contract is written there, input by input). Its
// format's row below names it with a literal dynamic import, which is what lets the build cut
// the module, and every library that only it imports, into a piece fetched on first use. Nothing
// else imports a viewer module; a viewer reports its units through onUnitsResolved and builds
// their ids with util.ts (singleUnit, numberedUnitId).
//
const LOADERS: Readonly<Record<TovalenFormat, () => Promise<ViewerModule>>> = {
  image: () => import("./ImageViewer"),
  html: () => import("./HtmlViewer"),
  text: () => import("./TextViewer"),
  pdf: () => import("./PdfViewer"),
  docx: () => import("./DocxViewer"),
  xlsx: () => import("./SheetViewer"),
  "pptx-outline": () => import("./OfficeOutlineViewer"),
  archive: () => import("./ZipViewer"),
  "archive-external": () => import("./UnsupportedViewer"),
  psd: () => import("./PsdViewer"),
  model3d: () => import("./ModelViewer"),
  cad2d: () => import("./ModelViewer"),
  unsupported: () => import("./UnsupportedViewer"),
};


export type LazyViewer = LazyExoticComponent<ComponentType<ViewerProps>>;

const wrappers = new Map<TovalenFormat, LazyViewer>();

// The text after the last dot, lower-cased; a name without a dot is its own extension.
function extensionOf(fileName: string): string {
  return fileName.slice(fileName.lastIndexOf(".") + 1).toLowerCase();
}

/** The format a file is shown as; an extension outside the table is shown as text. */
export function detectFormat(fileName: string): TovalenFormat {
  return EXT_TO_FORMAT.get(extensionOf(fileName)) ?? "text";
}

/** The refusal text of a legacy doc, xls or ppt file, else undefined. */
export function refusalReason(fileName: string): string | undefined {
  const ext = extensionOf(fileName);
  return Object.hasOwn(REFUSED_EXTENSIONS, ext) ? REFUSED_EXTENSIONS[ext] : undefined;
}

/**
 * Starts fetching the format's viewer module without rendering it, so that the module is in by
 * the time the file's bytes are. The module system fetches a module once, whoever asks first.
 */
export function preloadViewer(format: TovalenFormat): void {
  LOADERS[format]().catch(() => undefined);
}

/** The words that open the failure line of the format's viewer, such as "PDF 解析失败：". */
export function failurePrefix(format: TovalenFormat): string {
  return FAILURE_PREFIXES[format];
}

/** One lazily loading component per format, made on first request; render it under Suspense. */
export function loadViewer(format: TovalenFormat): LazyViewer {
  let viewer = wrappers.get(format);
  if (viewer === undefined) {
    viewer = lazy(LOADERS[format]);
    wrappers.set(format, viewer);
  }
  return viewer;
}
