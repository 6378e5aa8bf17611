// The document panel package. It never imports from apps/ and reaches the outside only
// through the host it is given; each viewer arrives as a module of its own when first needed.
export { TovalenPanel, type TovalenPanelProps } from "./TovalenPanel";
export { annotationStoreKey, type FileHead, type PreviewLeftOut, type TovalenAnnotationStore, type TovalenHost } from "./host-adapter";
export type {
  ShadowDescriptor,
  TovalenAnnotation,
  TovalenDocument,
  TovalenFormat,
  TovalenUnit,
} from "./document-model";
