/**
 * Where an agent's output for a source is proposed: "-tovalen" before the last extension, whose
 * letters keep their case; appended when the file name has no dot.
 */
export function suggestOutput(path: string): string {
  const dot = path.lastIndexOf(".");
  const slash = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (dot <= slash) return `${path}-tovalen`;
  return `${path.slice(0, dot)}-tovalen${path.slice(dot)}`;
}
