import { describe, expect, it } from "vitest";

import {
  exportAnnotations,
  formatAnnotationsAsText,
  type TovalenAnnotation,
  type TovalenDocument,
  type TovalenUnit,
} from "./document-model";

const sized: TovalenUnit = { id: "page:1", kind: "page", index: 0, label: "第 1 页", renderSize: { width: 800, height: 600 } };
const unsized: TovalenUnit = { id: "document:1", kind: "document", index: 0, label: "文本块 1", text: "第一段", textSha256: "ab" };

function docOf(units: TovalenUnit[], extra: Partial<TovalenDocument> = {}): TovalenDocument {
  return { docId: "d", sourcePath: "/tmp/a.md", format: "text", units, ...extra };
}

function mark(extra: Partial<TovalenAnnotation>): TovalenAnnotation {
  return { id: "a1", kind: "rect", unitId: "page:1", note: "看这里", createdAt: 1, ...extra };
}

// The line of one annotation, whatever its number.
function lineOf(doc: TovalenDocument, annotation: TovalenAnnotation): string {
  return formatAnnotationsAsText(exportAnnotations(doc, [annotation]), doc).split("\n")[1]!;
}

describe("formatAnnotationsAsText: the position text", () => {
  const bbox = (x: number, y: number, width: number, height: number) => ({ bbox: { x, y, width, height } });
  const pixelUnit = (width: number, height: number) => docOf([{ ...sized, renderSize: { width, height } }]);
  const cases: { name: string; doc: TovalenDocument; annotation: Partial<TovalenAnnotation>; line: string }[] = [
    { name: "pixels on a sized unit", doc: docOf([sized]), annotation: bbox(0.1, 0.2, 0.3, 0.4),
      line: "1. [第 1 页] 约位于(80,120) 大小240x240px —— 看这里" },
    { name: "fractions without a render size", doc: docOf([{ ...sized, renderSize: undefined }]),
      annotation: bbox(0.1, 0.2, 0.3, 0.4), line: "1. [第 1 页] 相对位置(0.10,0.20) 大小0.30x0.40 —— 看这里" },
    { name: "a pixel half goes up", doc: pixelUnit(5, 5), annotation: bbox(0.5, 0.3, 0.1, 0.1),
      line: "1. [第 1 页] 约位于(3,2) 大小1x1px —— 看这里" },
    { name: "0.125 is written 0.13, 1.005 (stored below) 1.00", doc: docOf([]), annotation: { ...bbox(0.125, 1.005, 0.115, 0.005), unitId: "x" },
      line: "1. [x] 相对位置(0.13,1.00) 大小0.12x0.01 —— 看这里" },
    { name: "a note with a size", doc: docOf([sized]), annotation: { kind: "note", ...bbox(0.5, 0.5, 0, 0) },
      line: "1. [第 1 页] 约位于(400,300) 大小0x0px —— 看这里" },
    { name: "a note without", doc: docOf([]), annotation: { kind: "note", ...bbox(0.5, 0.5, 0, 0) },
      line: "1. [page:1] 相对位置(0.50,0.50) 大小0.00x0.00 —— 看这里" },
    { name: "an arrow", doc: docOf([sized]), annotation: { kind: "arrow", points: [{ x: 0, y: 0 }, { x: 1, y: 1 }] },
      line: "1. [第 1 页] 画笔轨迹(2点) —— 看这里" },
    { name: "a stroke of 17 points", doc: docOf([sized]),
      annotation: { kind: "freehand", points: Array.from({ length: 17 }, (_, i) => ({ x: i / 17, y: 0 })) },
      line: "1. [第 1 页] 画笔轨迹(17点) —— 看这里" },
    { name: "neither box nor points: two spaces", doc: docOf([sized]), annotation: { kind: "note" },
      line: "1. [第 1 页]  —— 看这里" },
  ];
  it.each(cases)("$name", ({ doc, annotation, line }) => {
    expect(lineOf(doc, mark(annotation))).toBe(line);
  });

  it("takes the render size from the document, not from the export", () => {
    const doc = docOf([sized]);
    const exported = exportAnnotations(docOf([{ ...sized, renderSize: undefined }]), [mark(bbox(0.1, 0.2, 0.3, 0.4))]);
    expect(formatAnnotationsAsText(exported, doc)).toContain("约位于(80,120)");
  });
});

describe("formatAnnotationsAsText: header, numbering and the content line", () => {
  it("gives the header alone for no annotations", () => {
    expect(formatAnnotationsAsText(exportAnnotations(docOf([]), []), docOf([]))).toBe("[Tovalen 标注] /tmp/a.md（text）");
  });

  it("numbers the marks and quotes at most 200 code units of the unit's text", () => {
    const exact = "字".repeat(200);
    const long = "😀".repeat(100) + "x"; // 201 code units: the cut may split nothing but the x off
    const doc = docOf([
      { ...unsized, id: "document:1", text: exact },
      { ...unsized, id: "document:2", label: "文本块 2", text: long },
      { ...unsized, id: "document:3", label: "文本块 3", text: "" },
    ]);
    const text = formatAnnotationsAsText(
      exportAnnotations(doc, [
        mark({ unitId: "document:1", kind: "note" }),
        mark({ unitId: "document:2", kind: "note" }),
        mark({ unitId: "document:3", kind: "note" }),
      ]),
      doc,
    );
    expect(text.split("\n")).toEqual([
      "[Tovalen 标注] /tmp/a.md（text）",
      "1. [文本块 1]  —— 看这里",
      `   该处内容：${exact}`,
      "2. [文本块 2]  —— 看这里",
      `   该处内容：${"😀".repeat(100)}…`,
      "3. [文本块 3]  —— 看这里",
    ]);
  });
});

describe("exportAnnotations", () => {
  it("adds the unit's label, kind, text and hash after the annotation's own fields", () => {
    const exported = exportAnnotations(docOf([unsized], { sourceSha256: "ff" }), [mark({ unitId: "document:1" })]);
    expect(exported).toEqual({
      docPath: "/tmp/a.md",
      sourceSha256: "ff",
      format: "text",
      annotations: [{ ...mark({ unitId: "document:1" }), unitLabel: "文本块 1", unitKind: "document", unitText: "第一段", unitTextSha256: "ab" }],
    });
    expect(Object.keys(exported.annotations[0]!).slice(-4)).toEqual(["unitLabel", "unitKind", "unitText", "unitTextSha256"]);
  });

  it("labels a mark on a missing unit with its unit id and leaves the unit's fields out", () => {
    const exported = exportAnnotations(docOf([unsized]), [mark({ unitId: "page:9" })]);
    expect("sourceSha256" in exported).toBe(false);
    const [row] = exported.annotations;
    expect(row!.unitLabel).toBe("page:9");
    expect(["unitKind", "unitText", "unitTextSha256"].filter((k) => k in row!)).toEqual([]);
  });

  it("keeps an empty label and takes the last of two units with one id", () => {
    const doc = docOf([{ ...unsized, label: "" }, { ...unsized, id: "document:2" }, { ...unsized, id: "document:2", label: "后者" }]);
    const labels = exportAnnotations(doc, [mark({ unitId: "document:1" }), mark({ unitId: "document:2" })]).annotations.map(
      (a) => a.unitLabel,
    );
    expect(labels).toEqual(["", "后者"]);
  });
});
