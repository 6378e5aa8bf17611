// Decodes large JSON answers off the page's thread: the answer's bytes come whole or in slices
// (answerSlices), UTF-8 and JSON.parse here, then the answer goes back in pieces (see
// jsonPieces), the last one marked, or the failure as text. One answer per worker: the page
// ends it once the answer is back.
import { AnswerGathering, type AnswerSlice } from "./answerSlices";
import { pieces, type Piece } from "./jsonPieces";

export type JsonRequest = AnswerSlice;
export type JsonAnswerMessage = { kind: "piece"; piece: Piece; last: boolean } | { kind: "failed"; name: string; message: string };

interface Scope {
  onmessage: ((event: MessageEvent<JsonRequest>) => void) | null;
  postMessage(message: JsonAnswerMessage): void;
}
const scope = self as unknown as Scope;

const gathering = new AnswerGathering();

scope.onmessage = ({ data }) => {
  const bytes = gathering.add(data);
  if (bytes === null) return;
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder().decode(bytes));
  } catch (error: unknown) {
    const failure = error instanceof Error ? error : new Error(String(error));
    scope.postMessage({ kind: "failed", name: failure.name, message: failure.message });
    return;
  }
  let previous: Piece | null = null;
  for (const piece of pieces(value)) {
    if (previous !== null) scope.postMessage({ kind: "piece", piece: previous, last: false });
    previous = piece;
  }
  if (previous !== null) scope.postMessage({ kind: "piece", piece: previous, last: true });
};
