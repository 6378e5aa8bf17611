// The document panel package. It never imports from apps/ and reaches the outside only
// through the host it is given; its modules arrive with the panel itself.
export {};
