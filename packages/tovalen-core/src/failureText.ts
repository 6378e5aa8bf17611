// How a failure reads in the panel: an error contributes its message, any other value (the
// desktop's commands reject with a plain text) its text form.
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
