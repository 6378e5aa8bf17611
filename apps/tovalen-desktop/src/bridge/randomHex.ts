/** Twice `byteCount` lowercase hexadecimal digits from the system's random source. */
export function randomHex(byteCount: number): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(byteCount)), (b) => b.toString(16).padStart(2, "0")).join("");
}
