// A fast reader for the plainest OBJ files, as scanners and meshing tools write them: vertices
// (with or without a colour) and polygon faces by vertex number, nothing else but comments,
// object, group and smoothing lines. Such a file is read straight into typed arrays with its
// vertices shared (a 700 × 700 scan: 490,000 vertices, 977,202 triangles) instead of three.js's
// OBJ loader growing plain arrays of three corners per triangle, which takes about 40 s for that
// scan. Any other line (texture places, normals, materials, lines, points) leaves the file to
// the loader: null.

/** A plain OBJ's shared vertices and its triangles. */
export interface PlainObj {
  positions: Float32Array;
  /** Per-vertex colours (0..1), when every vertex line gave one. */
  colors: Float32Array | null;
  index: Uint32Array;
  /** "s off" (or "s 0") was the last smoothing line: faces are drawn flat. */
  flat: boolean;
}

class Growing<T extends Float32Array | Uint32Array> {
  length = 0;
  constructor(public array: T) {}
  push(value: number) {
    if (this.length === this.array.length) {
      const bigger = new (this.array.constructor as new (n: number) => T)(this.array.length * 2);
      bigger.set(this.array);
      this.array = bigger;
    }
    this.array[this.length++] = value;
  }
  done(): T {
    return this.array.slice(0, this.length) as T;
  }
}

const NL = 10;
const CR = 13;
const SPACE = 32;
const TAB = 9;
const ZERO = 48;

/** Reads the bytes of one file; `at` is where the reading stands. */
class Reader {
  at = 0;
  constructor(readonly bytes: Uint8Array) {}

  blanks(): void {
    const { bytes } = this;
    while (this.at < bytes.length && (bytes[this.at] === SPACE || bytes[this.at] === TAB || bytes[this.at] === CR)) this.at++;
  }

  /** At the end of a line (or of the file), blanks skipped. */
  atLineEnd(): boolean {
    this.blanks();
    return this.at >= this.bytes.length || this.bytes[this.at] === NL;
  }

  skipLine(): void {
    const end = this.bytes.indexOf(NL, this.at);
    this.at = end < 0 ? this.bytes.length : end + 1;
  }

  /** The line's one-letter keyword, the reader past it and its blank; null for a longer word. */
  keyword(): string | null {
    const { bytes, at } = this;
    const next = bytes[at + 1];
    if (next !== SPACE && next !== TAB) return null;
    this.at = at + 2;
    return String.fromCharCode(bytes[at]!);
  }

  /** The next word, up to a blank or the line's end. */
  word(): string {
    this.blanks();
    const start = this.at;
    const { bytes } = this;
    while (this.at < bytes.length && ![SPACE, TAB, CR, NL].includes(bytes[this.at]!)) this.at++;
    return new TextDecoder().decode(bytes.subarray(start, this.at));
  }

  /** A decimal number (sign, digits, fraction, exponent) ending at a blank or the line's end; NaN otherwise. */
  number(): number {
    this.blanks();
    const { bytes } = this;
    let at = this.at;
    const negative = bytes[at] === 45;
    if (negative || bytes[at] === 43) at++;
    let mantissa = 0;
    let digits = 0;
    let scale = 0;
    while (bytes[at]! - ZERO >= 0 && bytes[at]! - ZERO <= 9) {
      mantissa = mantissa * 10 + (bytes[at++]! - ZERO);
      digits++;
    }
    if (bytes[at] === 46) {
      at++;
      while (bytes[at]! - ZERO >= 0 && bytes[at]! - ZERO <= 9) {
        mantissa = mantissa * 10 + (bytes[at++]! - ZERO);
        digits++;
        scale--;
      }
    }
    if (digits === 0) return NaN;
    if (bytes[at] === 101 || bytes[at] === 69) {
      at++;
      const down = bytes[at] === 45;
      if (down || bytes[at] === 43) at++;
      let exponent = 0;
      let expDigits = 0;
      while (bytes[at]! - ZERO >= 0 && bytes[at]! - ZERO <= 9) {
        exponent = exponent * 10 + (bytes[at++]! - ZERO);
        expDigits++;
      }
      if (expDigits === 0) return NaN;
      scale += down ? -exponent : exponent;
    }
    const next = bytes[at];
    if (at < bytes.length && next !== SPACE && next !== TAB && next !== CR && next !== NL) return NaN;
    this.at = at;
    const value = scale < 0 ? mantissa / 10 ** -scale : mantissa * 10 ** scale;
    return negative ? -value : value;
  }
}

function pushNumber(values: Growing<Float32Array>, reader: Reader): boolean {
  const value = reader.number();
  values.push(value);
  return !Number.isNaN(value);
}

/** Reads a plain OBJ from its bytes; null when the file holds anything more. */
export function readPlainObj(bytes: Uint8Array): PlainObj | null {
  const positions = new Growing(new Float32Array(3 * 1024));
  const colors = new Growing(new Float32Array(3 * 1024));
  const index = new Growing(new Uint32Array(3 * 1024));
  const reader = new Reader(bytes);
  let vertices = 0;
  let coloured = 0;
  let flat = false;
  const corner: number[] = [];
  while (reader.at < bytes.length) {
    if (reader.atLineEnd() || bytes[reader.at] === 35) {
      reader.skipLine();
      continue;
    }
    const key = reader.keyword();
    if (key === "v") {
      let numbers = true;
      for (let k = 0; k < 3; k++) numbers = pushNumber(positions, reader) && numbers;
      if (!reader.atLineEnd()) {
        for (let k = 0; k < 3; k++) numbers = pushNumber(colors, reader) && numbers;
        coloured++;
      }
      vertices++;
      // A fourth coordinate, or a word that is no number, is the loader's to read.
      if (!numbers || !reader.atLineEnd()) return null;
    } else if (key === "f") {
      corner.length = 0;
      while (!reader.atLineEnd()) {
        const number = reader.number();
        const at = number < 0 ? vertices + number : number - 1;
        if (!Number.isInteger(number) || number === 0 || at < 0 || at >= vertices) return null;
        corner.push(at);
      }
      if (corner.length < 3) return null;
      // A polygon as a fan of triangles from its first corner, as the loader splits it.
      for (let k = 1; k + 1 < corner.length; k++) {
        index.push(corner[0]!);
        index.push(corner[k]!);
        index.push(corner[k + 1]!);
      }
    } else if (key === "s") {
      const group = reader.word();
      flat = group === "off" || group === "0";
    } else if (key !== "o" && key !== "g") {
      return null;
    }
    reader.skipLine();
  }
  if (index.length === 0 || (coloured !== 0 && coloured !== vertices)) return null;
  return { positions: positions.done(), colors: coloured === 0 ? null : colors.done(), index: index.done(), flat };
}
