// The drawing's fit and what is drawn, recorded from a stand-in 2-D context.
import { describe, expect, it } from "vitest";

import { drawDxf, fitDxf, type DxfContext, type DxfDrawing, type DxfEntity } from "./drawDxf";

function record(drawing: DxfDrawing): string[] {
  const calls: string[] = [];
  const round = (n: number) => Math.round(n * 1000) / 1000;
  const context = new Proxy({} as DxfContext, {
    get: (_, name: string) => (...args: number[]) => calls.push(`${name}(${args.map(round).join(",")})`),
    set: (_, name: string, value: unknown) => {
      calls.push(`${name}=${String(value)}`);
      return true;
    },
  });
  drawDxf({ getContext: () => context }, drawing);
  return calls;
}

const line = (x1: number, y1: number, x2: number, y2: number): DxfEntity => ({ type: "LINE", vertices: [{ x: x1, y: y1 }, { x: x2, y: y2 }] });

describe("fitDxf", () => {
  it("fits the bounds with a 5% margin, centred, y turned", () => {
    const fit = fitDxf([line(0, 0, 100, 50)]);
    expect(fit.scale).toBe(7.2);
    expect([fit.x(0), fit.y(0), fit.x(100), fit.y(50)]).toEqual([40, 480, 760, 120]);
  });

  it("takes an arc's whole circle as its bounds, and a flat drawing a width of 1", () => {
    const arc = fitDxf([{ type: "ARC", center: { x: 0, y: 0 }, radius: 10, startAngle: 0, endAngle: Math.PI / 2 }]);
    expect([arc.scale, arc.x(-10), arc.y(10)]).toEqual([27, 130, 30]);
    const flat = fitDxf([line(0, 5, 0, 5)]);
    expect([flat.scale, flat.x(0), flat.y(5)]).toEqual([540, 400, 300]);
  });
});

describe("drawDxf", () => {
  it("paints the canvas white and strokes a LINE between its mapped ends", () => {
    expect(record({ entities: [line(0, 0, 100, 50)] })).toEqual([
      "clearRect(0,0,800,600)",
      "fillStyle=#fff",
      "fillRect(0,0,800,600)",
      "strokeStyle=#1a1a1a",
      "lineWidth=1",
      "beginPath()",
      "moveTo(40,480)",
      "lineTo(760,120)",
      "stroke()",
    ]);
  });

  it("draws an ARC clockwise on screen from -end to -start, the drawing's counter-clockwise quarter", () => {
    const calls = record({ entities: [{ type: "ARC", center: { x: 0, y: 0 }, radius: 10, startAngle: 0, endAngle: Math.PI / 2 }] });
    expect(calls.slice(5)).toEqual(["beginPath()", `arc(400,300,270,${-Math.round((Math.PI / 2) * 1000) / 1000},0)`, "stroke()"]);
  });

  it.each([
    [
      "a closed polyline closes back, bulges drawn straight",
      { type: "LWPOLYLINE", shape: true, vertices: [{ x: 0, y: 0 }, { x: 10, y: 0, bulge: 1 } as { x: number; y: number }, { x: 10, y: 10 }] },
      ["beginPath()", "moveTo(130,570)", "lineTo(670,570)", "lineTo(670,30)", "closePath()", "stroke()"],
    ],
    ["a circle is a full turn", { type: "CIRCLE", center: { x: 0, y: 0 }, radius: 5 }, ["beginPath()", `arc(400,300,270,0,${Math.round(Math.PI * 2 * 1000) / 1000})`, "stroke()"]],
    ["a LINE of one vertex draws nothing", { type: "LINE", vertices: [{ x: 0, y: 0 }] }, ["beginPath()"]],
    ["TEXT is skipped without a stroke", { type: "TEXT" }, ["beginPath()"]],
  ])("%s", (_, entity, calls) => {
    expect(record({ entities: [entity as DxfEntity] }).slice(5)).toEqual(calls);
  });

  it("draws nothing without a 2-D context, and only the white canvas for a drawing without entities", () => {
    expect(() => drawDxf({ getContext: () => null }, { entities: [line(0, 0, 1, 1)] })).not.toThrow();
    expect(record({})).toEqual(["clearRect(0,0,800,600)", "fillStyle=#fff", "fillRect(0,0,800,600)", "strokeStyle=#1a1a1a", "lineWidth=1"]);
  });
});
