// The page's one document model: whatever a format's natural parts are, outside its viewer each
// is a unit of a document, and an annotation lies on one unit as fractions of its displayed box.

export type TovalenFormat =
  | "image"
  | "html"
  | "text"
  | "pdf"
  | "docx"
  | "xlsx"
  | "pptx-outline"
  | "archive"
  | "archive-external"
  | "psd"
  | "model3d"
  | "cad2d"
  | "unsupported";

/** The identity of the core's snapshot; the page only tests whether a document has one. */
export interface ShadowDescriptor {
  schema: string;
  schemaVersion: number;
  producer: string;
  profile: string;
  granularity: string;
  lossy: boolean;
  sourceSha256: string;
}

export interface RenderSize {
  width: number;
  height: number;
}

export interface TovalenUnit {
  id: string;
  kind?: string;
  index: number;
  label: string;
  renderSize?: RenderSize;
  text?: string;
  textSha256?: string;
}

export interface TovalenDocument {
  docId: string;
  sourcePath: string;
  sourceSha256?: string;
  format: TovalenFormat;
  shadow?: ShadowDescriptor;
  units: TovalenUnit[];
  notes?: string[];
}

export type TovalenAnnotationKind = "rect" | "arrow" | "freehand" | "note";

export interface Point {
  x: number;
  y: number;
}

export interface BBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface TovalenAnnotation {
  id: string;
  kind: TovalenAnnotationKind;
  unitId: string;
  bbox?: BBox;
  points?: Point[];
  note: string;
  createdAt: number;
}

export interface ExportedAnnotation extends TovalenAnnotation {
  unitLabel: string;
  unitKind?: string;
  unitText?: string;
  unitTextSha256?: string;
}

export interface TovalenAnnotationExport {
  docPath: string;
  sourceSha256?: string;
  format: TovalenFormat;
  annotations: ExportedAnnotation[];
}

const SNIPPET_LIMIT = 200;

// Pixels: the nearest whole number, a half going up (towards positive infinity), as Math.round
// does. String() writes -0 as "0".
const pixels = (value: number) => String(Math.round(value));

// Two decimals from the exact value of the stored double, a half going away from zero: what
// toFixed does (0.125 → "0.13"; 1.005 is stored slightly below, → "1.00").
const fraction = (value: number) => value.toFixed(2);

// Several units with one id: the last one counts.
function unitsById(doc: TovalenDocument): Map<string, TovalenUnit> {
  return new Map(doc.units.map((unit) => [unit.id, unit]));
}

/** Each annotation with its unit's label, kind, text and text hash, for a reader without the model. */
export function exportAnnotations(doc: TovalenDocument, annotations: TovalenAnnotation[]): TovalenAnnotationExport {
  const units = unitsById(doc);
  const exported: TovalenAnnotationExport = { docPath: doc.sourcePath, format: doc.format, annotations: [] };
  if (doc.sourceSha256 !== undefined) exported.sourceSha256 = doc.sourceSha256;
  for (const annotation of annotations) {
    const unit = units.get(annotation.unitId);
    const row: ExportedAnnotation = { ...annotation, unitLabel: unit ? unit.label : annotation.unitId };
    if (unit?.kind !== undefined) row.unitKind = unit.kind;
    if (unit?.text !== undefined) row.unitText = unit.text;
    if (unit?.textSha256 !== undefined) row.unitTextSha256 = unit.textSha256;
    exported.annotations.push(row);
  }
  return exported;
}

function positionText(annotation: TovalenAnnotation, unit: TovalenUnit | undefined): string {
  const { bbox, points } = annotation;
  if (bbox) {
    const size = unit?.renderSize;
    if (size) {
      const { width: w, height: h } = size;
      return `约位于(${pixels(bbox.x * w)},${pixels(bbox.y * h)}) 大小${pixels(bbox.width * w)}x${pixels(bbox.height * h)}px`;
    }
    return `相对位置(${fraction(bbox.x)},${fraction(bbox.y)}) 大小${fraction(bbox.width)}x${fraction(bbox.height)}`;
  }
  if (points) return `画笔轨迹(${points.length}点)`;
  return "";
}

function snippet(text: string): string {
  return text.length <= SNIPPET_LIMIT ? text : `${text.slice(0, SNIPPET_LIMIT)}…`;
}

/** The plain text an agent reads: a header line, then one line (and a content line) per mark. */
export function formatAnnotationsAsText(exported: TovalenAnnotationExport, doc: TovalenDocument): string {
  const units = unitsById(doc);
  const lines = [`[Tovalen 标注] ${exported.docPath}（${exported.format}）`];
  exported.annotations.forEach((annotation, i) => {
    const position = positionText(annotation, units.get(annotation.unitId));
    lines.push(`${i + 1}. [${annotation.unitLabel}] ${position} —— ${annotation.note}`);
    if (annotation.unitText) lines.push(`   该处内容：${snippet(annotation.unitText)}`);
  });
  return lines.join("\n");
}
