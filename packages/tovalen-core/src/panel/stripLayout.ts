// Where each button of the unit strip stands along the row, so that only the buttons in view
// need to be in the page. A button's width is its label's: measured once the button has been
// drawn, estimated from the label's characters before that. The row is laid out as the buttons
// themselves would be: each button's left edge follows the one before it by its width and the gap.

/** Space between two buttons, in pixels (the row's gap). */
export const STRIP_GAP = 4;
// The estimate of a button: its inner spacing (8 px either side) and, for each character, the
// width of a CJK character or of a Latin one at the strip's 11 px.
const BUTTON_SPACING = 16;
const WIDE_CHAR = 11;
const NARROW_CHAR = 6.2;

export function estimatedWidth(label: string): number {
  let width = BUTTON_SPACING;
  for (let i = 0; i < label.length; i++) {
    const code = label.charCodeAt(i);
    if (code >= 0xdc00 && code <= 0xdfff) continue; // the second half of a pair was counted
    width += code >= 0x1100 ? WIDE_CHAR : NARROW_CHAR;
  }
  return width;
}

export class StripLayout {
  private readonly widths: Float64Array;
  private readonly measured: Uint8Array;
  // starts[i] is the left edge of button i; starts[count] is past the last gap.
  private readonly starts: Float64Array;
  private staleFrom: number;

  constructor(readonly labels: readonly string[]) {
    const count = labels.length;
    this.widths = new Float64Array(count);
    this.measured = new Uint8Array(count);
    this.starts = new Float64Array(count + 1);
    for (let i = 0; i < count; i++) this.widths[i] = estimatedWidth(labels[i]!);
    this.staleFrom = 0;
  }

  get count(): number {
    return this.labels.length;
  }

  isMeasured(index: number): boolean {
    return this.measured[index] === 1;
  }

  /** Records a drawn button's width; true when it moved the buttons after it. */
  measure(index: number, width: number): boolean {
    // A button that is not laid out (a hidden strip) measures 0: it keeps its estimate.
    if (!(width > 0)) return false;
    this.measured[index] = 1;
    if (this.widths[index] === width) return false;
    this.widths[index] = width;
    this.staleFrom = Math.min(this.staleFrom, index + 1);
    return true;
  }

  /** The left edge of button `index` (0 for the first). */
  start(index: number): number {
    this.refresh();
    return this.starts[Math.max(0, Math.min(index, this.count))]!;
  }

  /** The right edge of button `index`. */
  end(index: number): number {
    return this.start(index) + this.widths[index]!;
  }

  /** The width of the whole row. */
  width(): number {
    return this.count === 0 ? 0 : this.end(this.count - 1);
  }

  /** The button under position `x` of the row, or the nearest one at either end. */
  indexAt(x: number): number {
    this.refresh();
    let low = 0;
    let high = this.count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle]! <= x) low = middle;
      else high = middle - 1;
    }
    return Math.max(0, low);
  }

  private refresh(): void {
    const count = this.count;
    if (this.staleFrom > count) return;
    for (let i = Math.max(1, this.staleFrom); i <= count; i++) {
      this.starts[i] = this.starts[i - 1]! + this.widths[i - 1]! + STRIP_GAP;
    }
    this.staleFrom = count + 1;
  }
}

/**
 * The widest the strip's scrolling content is made. Layout engines cap the size of an element
 * (WebKit at about 33 million pixels, a row of about 400,000 buttons), so a longer row is
 * scrolled in proportion: the scrollbar's whole travel covers the whole row.
 */
export const MAX_TRACK = 8_000_000;

/** How the scroller's offset maps onto the row, for a row and a view of these widths. */
export interface StripScroll {
  /** The width of the scrolling content. */
  track: number;
  /** The position along the row at the view's left edge, for a scroll offset. */
  toRow: (scrollLeft: number) => number;
  /** The scroll offset that puts a position along the row at the view's left edge. */
  toScroll: (rowX: number) => number;
}

export function stripScroll(rowWidth: number, viewWidth: number): StripScroll {
  if (rowWidth <= MAX_TRACK) return { track: rowWidth, toRow: (x) => x, toScroll: (x) => x };
  const ratio = (rowWidth - viewWidth) / (MAX_TRACK - viewWidth);
  return { track: MAX_TRACK, toRow: (x) => x * ratio, toScroll: (x) => x / ratio };
}
