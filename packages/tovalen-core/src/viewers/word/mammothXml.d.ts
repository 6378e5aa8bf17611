// The Word converter's XML reader, an internal module of the converter that its own type
// declarations leave out: it reads a part's text into the converter's element tree.
declare module "mammoth/lib/xml/index.js" {
  interface XmlNode {
    type: "element" | "text";
    name?: string;
    attributes?: Record<string, string>;
    children?: XmlNode[];
    value?: string;
  }
  type XmlElement = XmlNode & { type: "element"; name: string; attributes: Record<string, string>; children: XmlNode[] };
  const xml: {
    Element: new (name: string, attributes?: Record<string, string>, children?: XmlNode[]) => XmlElement;
    readString: (text: string, namespaces?: Record<string, string>) => PromiseLike<XmlElement>;
  };
  export type { XmlElement, XmlNode };
  export default xml;
}
