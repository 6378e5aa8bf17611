// A file of a package imported with "?url": the build copies it among the page's files and the
// import gives its address on the page's own origin.
declare module "*?url" {
  const url: string;
  export default url;
}
