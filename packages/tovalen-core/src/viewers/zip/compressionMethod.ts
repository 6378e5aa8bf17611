// An entry the page cannot inflate because of how it was compressed, not because it is damaged:
// the method is named by its number and its usual name, so that the user knows the archive is
// fine and another program can open it.

// The methods of the zip format's application note that archivers still write or once did.
const METHOD_NAMES: Readonly<Record<number, string>> = {
  1: "Shrink",
  2: "Reduce",
  3: "Reduce",
  4: "Reduce",
  5: "Reduce",
  6: "Implode",
  9: "Deflate64",
  10: "PKWARE DCL Implode",
  12: "BZIP2",
  14: "LZMA",
  18: "IBM TERSE",
  19: "IBM LZ77",
  93: "Zstandard",
  94: "MP3",
  95: "XZ",
  96: "JPEG",
  97: "WavPack",
  98: "PPMd",
  99: "AES 加密",
};

/** "压缩方式 6（Implode）", or the bare number for a method without a known name. */
export function methodLabel(method: number): string {
  const name = METHOD_NAMES[method];
  return name === undefined ? `压缩方式 ${method}` : `压缩方式 ${method}（${name}）`;
}

/** An entry compressed with a method other than stored and deflate. */
export class UnsupportedMethodError extends Error {
  override name = "UnsupportedMethodError";
  constructor(
    readonly entry: string,
    readonly method: number,
  ) {
    super(`条目 ${entry} 使用${methodLabel(method)}，页面无法解压；压缩包本身没有损坏，可用其他解压程序打开`);
  }
}
