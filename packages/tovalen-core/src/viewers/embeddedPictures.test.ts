import { describe, expect, it } from "vitest";

import { embeddedPictureBytes } from "./embeddedPictures";

const encode = (text: string) => new TextEncoder().encode(text);

describe("embeddedPictureBytes", () => {
  it.each([
    ["no picture", "<p style='color:red'>a: b</p>", 0],
    ["one picture in an attribute", "<img src=\"data:image/png;base64,iVBORw0K\">", "data:image/png;base64,iVBORw0K".length],
    ["a picture in a style sheet, upper case, with line breaks", "b{background:url(DATA:Image/GIF;base64,R0lG\nODlh)}", "DATA:Image/GIF;base64,R0lG\nODlh".length],
    ["two pictures", "<img src='data:image/jpeg;base64,/9j/'><img src='data:image/webp;charset=x;base64,UklG'>", "data:image/jpeg;base64,/9j/".length + "data:image/webp;charset=x;base64,UklG".length],
    ["a drawing in percent escapes with quotes of the other kind", "a{background:url(\"data:image/svg+xml,%3Csvg a='b'/%3E\")}", "data:image/svg+xml,%3Csvg a='b'/%3E".length],
    ["an unquoted attribute", "<img src=data:image/gif;base64,R0lG alt=x>", "data:image/gif;base64,R0lG".length],
    ["text", "<a href='data:text/plain;base64,aGk='>", 0],
    ["a scheme that ends in data", "<p>metadata:image/png;base64,AAAA</p>", 0],
  ])("%s", (_, page, bytes) => {
    expect(embeddedPictureBytes(encode(page))).toBe(bytes);
  });
});
