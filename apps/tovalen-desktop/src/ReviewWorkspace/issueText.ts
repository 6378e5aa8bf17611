// The texts of an issue card.
import type { ReviewIssue } from "../core";

/** "确定度 {p}%" with p rounded half up. */
export function confidenceText(confidence: number): string {
  return `确定度 ${Math.floor(confidence * 100 + 0.5)}%`;
}

export function locationText({ location }: ReviewIssue): string {
  const cell = location.cell ? ` · ${location.cell}` : "";
  return `${location.unitId}${cell} · 字节 ${location.startUtf8}–${location.endUtf8}`;
}

export function checkDoneText(batchCount: number, durationMs: number, issues: number): string {
  return `AI 检查完成：${batchCount} 批，用时 ${(durationMs / 1000).toFixed(1)} 秒，发现 ${issues} 条问题。所有建议都需要你主动采用。`;
}
