// Gives the page's thread back until a later task: what work done in slices awaits between them.
export const nextTask = (): Promise<void> => new Promise<void>((resolve) => setTimeout(resolve, 0));
