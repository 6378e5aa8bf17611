// A failed answer as one sentence for the page's message areas: the class's label, a
// full-width colon and the core's message. The code and the details are not shown.
import type { Envelope } from "./records";

const CLASS_LABELS: Readonly<Record<string, string>> = { refused: "已拒绝", input: "输入有问题" };

export function errorText(envelope: Envelope<unknown>): string | undefined {
  if (envelope.ok) return undefined;
  const label = Object.hasOwn(CLASS_LABELS, envelope.error.class) ? CLASS_LABELS[envelope.error.class] : "内部错误";
  return `${label}：${envelope.error.message}`;
}
