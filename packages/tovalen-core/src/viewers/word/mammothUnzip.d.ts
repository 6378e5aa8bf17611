// The Word converter's package opener, an internal module of the converter that its own type
// declarations leave out: it takes the converter's input and gives the opened package.
declare module "mammoth/lib/unzip.js" {
  const unzip: { openZip: (options: object) => Promise<unknown> };
  export default unzip;
}
