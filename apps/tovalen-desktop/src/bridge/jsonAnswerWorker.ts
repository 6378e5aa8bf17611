// Decodes large JSON answers off the page's thread: the answer's bytes come whole or in slices
// (answerSlices), UTF-8 and JSON.parse here (long strings on their own, see longStrings), then
// the answer goes back in pieces (see jsonPieces), the last one marked, or the failure as text.
// A piece goes once the page asks for the next one: posted all at once, every piece's copy
// waited in the page's queue beside the decoded answer here and what the page had already taken
// in. One answer per worker: the page ends it once the answer is back.
import { AnswerGathering, type AnswerSlice } from "./answerSlices";
import { pieces, type Piece } from "./jsonPieces";
import { parseAnswer } from "./longStrings";

/** To the worker: a slice of the answer's bytes, or the page's request for the next piece. */
export type JsonRequest = AnswerSlice | { kind: "next" };
export type JsonAnswerMessage = { kind: "piece"; piece: Piece; last: boolean } | { kind: "failed"; name: string; message: string };

interface Scope {
  onmessage: ((event: MessageEvent<JsonRequest>) => void) | null;
  postMessage(message: JsonAnswerMessage): void;
}
const scope = self as unknown as Scope;

const gathering = new AnswerGathering();

type Decoded = { value: unknown } | { failure: Error };

/**
 * The answer decoded once its last slice is in, else null. Its bytes (as large as the answer) are
 * held only in here, so that they are not kept while the decoded answer goes back in pieces;
 * its long strings are read from their own bytes (see parseAnswer).
 */
function decoded(slice: AnswerSlice): Decoded | null {
  try {
    const bytes = gathering.add(slice);
    return bytes === null ? null : { value: parseAnswer(bytes) };
  } catch (error: unknown) {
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
