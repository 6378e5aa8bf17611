// Decodes large JSON answers off the page's thread: the answer's bytes come whole or in slices
// (answerSlices) and are decoded as they come (jsonListDecoding: neither the answer's whole
// bytes nor its whole text is held; long strings on their own, see longStrings), then the answer goes back in pieces (see jsonPieces), the
// last one marked, or the failure as text. A piece goes once the page asks for
// the next one: posted all at once, every piece's copy waited in the page's queue beside the
// decoded answer here and what the page had already taken in. One answer per worker: the page
// ends it once the answer is back.
import type { AnswerSlice } from "./answerSlices";
import { JsonListDecoding } from "./jsonListDecoding";
import { pieces, type Piece } from "./jsonPieces";

/** To the worker: a slice of the answer's bytes, or the page's request for the next piece. */
export type JsonRequest = AnswerSlice | { kind: "next" };
export type JsonAnswerMessage = { kind: "piece"; piece: Piece; last: boolean } | { kind: "failed"; name: string; message: string };

interface Scope {
  onmessage: ((event: MessageEvent<JsonRequest>) => void) | null;
  postMessage(message: JsonAnswerMessage): void;
}
const scope = self as unknown as Scope;

/** The answer being decoded; null once it is decoded or has failed. */
let decoding: JsonListDecoding | null = new JsonListDecoding();

type Decoded = { value: unknown } | { failure: Error };

/** The answer decoded once its last slice is in, or its failure (at the first slice that shows it), else null. */
function decoded({ bytes, last }: AnswerSlice): Decoded | null {
  if (decoding === null) return null;
  try {
    const answer = decoding.add(new Uint8Array(bytes), last);
    if (answer !== null) decoding = null;
    return answer;
  } catch (error: unknown) {
    decoding = null;
    return { failure: error instanceof Error ? error : new Error(String(error)) };
  }
}

/** The pieces not yet sent, and the one to send next (the last is marked as it goes). */
let left: Iterator<Piece> | null = null;
let ahead: IteratorResult<Piece> | null = null;

function sendNext() {
  if (left === null || ahead === null || ahead.done) return;
  const piece = ahead.value;
  ahead = left.next();
  scope.postMessage({ kind: "piece", piece, last: ahead.done === true });
}

scope.onmessage = ({ data }) => {
  if ("kind" in data) {
    sendNext();
    return;
  }
  const answer = decoded(data);
  if (answer === null) return;
  if ("failure" in answer) {
    scope.postMessage({ kind: "failed", name: answer.failure.name, message: answer.failure.message });
    return;
  }
  left = pieces(answer.value);
  ahead = left.next();
  sendNext();
};
