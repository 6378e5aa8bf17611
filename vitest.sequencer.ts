import { BaseSequencer } from "vitest/node";

/** A test file as the sequencer is given it. */
type TestFile = Parameters<BaseSequencer["sort"]>[0][number];

// The configs run under Node but are typed without Node's modules, as the page is: the one
// function this reads files with is named here.
const { readFileSync } = (
  globalThis as unknown as { process: { getBuiltinModule(id: "node:fs"): { readFileSync(path: string, encoding: "utf8"): string } } }
).process.getBuiltinModule("node:fs");

const environmentOf = (file: TestFile) => /@vitest-environment\s+([\w-]+)/.exec(readFileSync(file.moduleId, "utf8"))?.[1] ?? "node";

/**
 * Vitest's order, with each project's files grouped by the environment they ask for. A worker that
 * shares its modules between files serves the next file only if it runs in the same environment;
 * otherwise the worker is ended and a new one imports vitest, jsdom and the page's modules again,
 * about 1.5 s of CPU for each change.
 */
export class ByEnvironment extends BaseSequencer {
  override async sort(files: TestFile[]): Promise<TestFile[]> {
    const sorted = await super.sort(files);
    const projects = sorted.map((file) => file.project.name).filter((name, index, names) => names.indexOf(name) === index);
    const key = new Map(sorted.map((file, index) => [file, { project: projects.indexOf(file.project.name), environment: environmentOf(file), index }]));
    const order = (file: TestFile) => key.get(file)!;
    return [...sorted].sort((a, b) => order(a).project - order(b).project || order(a).environment.localeCompare(order(b).environment) || order(a).index - order(b).index);
  }
}
