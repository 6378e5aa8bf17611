// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";

import type { TovalenAnnotation, TovalenDocument } from "../document-model";
import { annotationStoreKey, type TovalenHost } from "../host-adapter";
import { deferred, renderHook, settle, type Deferred } from "../testing/renderHook";
import { damagedNotice, NOT_A_LIST, NOT_JSON } from "./storedList";
import { useAnnotations } from "./useAnnotations";

/**
 * A store whose every call waits until the test settles it, in any order the test likes; a
 * write lands in `values` only when it is settled, as a host that completes calls out of order.
 */
function slowStore(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const gets: { key: string; answer: Deferred<string | null> }[] = [];
  const sets: { key: string; value: string | null; done: Deferred<string | null> }[] = [];
  const host: TovalenHost = {
    readFileBytes: async () => new ArrayBuffer(0),
    annotationStore: {
      get: (key) => {
        const answer = deferred<string | null>();
        gets.push({ key, answer });
        return answer.promise;
      },
      set: (key, value) => {
        const done = deferred<string | null>();
        sets.push({ key, value, done });
        return done.promise.then((notice) => {
          if (value === null) values.delete(key);
          else values.set(key, value);
          return notice;
        });
      },
    },
  };
  /** Answers the read of `key` with what the store holds. */
  const answerRead = async (key: string) => {
    const read = gets.find((g) => g.key === key);
    read!.answer.resolve(values.get(key) ?? null);
    await settle();
  };
  /** Settles a write: it fails with `failure`, or succeeds answering `notice` (null by default). */
  const finishWrite = async (index: number, failure?: unknown, notice: string | null = null) => {
    if (failure === undefined) sets[index]!.done.resolve(notice);
    else sets[index]!.done.reject(failure);
    await settle();
  };
  return { host, values, gets, sets, answerRead, finishWrite };
}

const PATH = "/home/u/说明.md";
const HASH = "9f".repeat(32);
const provisional: TovalenDocument = { docId: PATH, sourcePath: PATH, format: "text", units: [] };
const snapshot: TovalenDocument = { ...provisional, docId: HASH, sourceSha256: HASH, units: [{ id: "document:1", index: 0, label: "文本块 1", text: "第一段" }] };
const PATH_KEY = annotationStoreKey(PATH);
const HASH_KEY = annotationStoreKey(PATH, HASH);

let made = 0;
function rect(note = "看这里"): TovalenAnnotation {
  made += 1;
  return { id: `a${made}`, unitId: "document:1", kind: "rect", bbox: { x: 0.1, y: 0.1, width: 0.2, height: 0.2 }, note, createdAt: made };
}

/** The stored text of well-formed marks with these ids. */
const storedMarks = (...names: string[]) =>
  JSON.stringify(names.map((id) => ({ id, unitId: "document:1", kind: "note", bbox: { x: 0, y: 0, width: 0.1, height: 0.1 }, note: id, createdAt: 1 })));

const ids = (json: string | null | undefined) => (JSON.parse(json ?? "null") as TovalenAnnotation[]).map((a) => a.id);

function mount(store: ReturnType<typeof slowStore>, doc: TovalenDocument | undefined) {
  return renderHook(({ d }: { d: TovalenDocument | undefined }) => useAnnotations(store.host, d), { d: doc });
}

describe("reading", () => {
  it.each([
    { name: "no stored value", stored: undefined, list: [] },
    { name: "the stored []", stored: "[]", list: [] },
    { name: "a stored list", stored: storedMarks("a0"), list: JSON.parse(storedMarks("a0")) as TovalenAnnotation[] },
  ])("$name", async ({ stored, list }) => {
    const store = slowStore(stored === undefined ? {} : { [HASH_KEY]: stored });
    const hook = mount(store, snapshot);
    expect(hook.current.loaded).toBe(false);
    await store.answerRead(HASH_KEY);
    expect(hook.current.annotations).toEqual(list);
    expect(hook.current.loaded).toBe(true);
    expect(hook.current.persistError).toBeUndefined();
    expect(store.gets.map((g) => g.key)).toEqual([HASH_KEY]);
    hook.unmount();
  });

  it("reads nothing without a record and keeps changes in memory only", async () => {
    const store = slowStore();
    const hook = mount(store, undefined);
    act(() => hook.current.addAnnotation(rect()));
    await settle();
    expect(hook.current.annotations).toHaveLength(1);
    expect(hook.current.loaded).toBe(false);
    expect([store.gets.length, store.sets.length]).toEqual([0, 0]);
    hook.unmount();
  });

  it("drops the answer of a read that a newer identity has overtaken", async () => {
    const store = slowStore({ [PATH_KEY]: storedMarks("old"), [HASH_KEY]: storedMarks("new") });
    const hook = mount(store, provisional);
    hook.rerender({ d: snapshot });
    await store.answerRead(HASH_KEY);
    await store.answerRead(PATH_KEY);
    expect(hook.current.annotations.map((a) => a.id)).toEqual(["new"]);
    hook.unmount();
  });
});

describe("writing", () => {
  it("writes one change after another, in the order of the changes, whatever order the host finishes in", async () => {
    const store = slowStore();
    const hook = mount(store, snapshot);
    await store.answerRead(HASH_KEY);
    const a = rect();
    act(() => hook.current.addAnnotation(a));
    act(() => hook.current.removeAnnotation(a.id));
    await settle();
    // The second write waits for the first.
    expect(store.sets.map((s) => ids(s.value))).toEqual([[a.id]]);
    await store.finishWrite(0);
    expect(store.sets.map((s) => ids(s.value))).toEqual([[a.id], []]);
    await store.finishWrite(1);
    expect(store.values.get(HASH_KEY)).toBe("[]");
    expect(hook.current.annotations).toEqual([]);
    hook.unmount();
  });

  it("shows a failed write and clears the message with the next successful one; the chain goes on", async () => {
    const store = slowStore();
    const hook = mount(store, snapshot);
    await store.answerRead(HASH_KEY);
    const a = rect();
    act(() => hook.current.addAnnotation(a));
    await settle();
    await store.finishWrite(0, "写入失败：磁盘已满");
    expect(hook.current.persistError).toBe("保存标注失败：写入失败：磁盘已满");
    const b = rect();
    act(() => hook.current.addAnnotation(b));
    await settle();
    // The whole list is written again, the change that failed included.
    expect(ids(store.sets[1]!.value)).toEqual([a.id, b.id]);
    await store.finishWrite(1);
    expect(hook.current.persistError).toBeUndefined();
    hook.unmount();
  });

  it("shows what the store says about itself at a write until another document is shown", async () => {
    const store = slowStore();
    const hook = mount(store, snapshot);
    await store.answerRead(HASH_KEY);
    act(() => hook.current.addAnnotation(rect()));
    await settle();
    const notice = "标注存储文件已损坏，无法读取，原文件已保留为 /c/annotations.json.corrupt-20261215T093005Z；其中的标注未能载入";
    await store.finishWrite(0, undefined, notice);
    expect(hook.current.storeNotice).toBe(notice);
    expect(hook.current.persistError).toBeUndefined();
    // Answered once by the store; later writes, failed or not, leave it on show.
    act(() => hook.current.addAnnotation(rect()));
    await settle();
    await store.finishWrite(1, "标注存储正忙");
    act(() => hook.current.addAnnotation(rect()));
    await settle();
    await store.finishWrite(2);
    expect(hook.current.storeNotice).toBe(notice);
    hook.rerender({ d: { ...snapshot, sourcePath: "/other.md" } });
    expect(hook.current.storeNotice).toBeUndefined();
    hook.unmount();
  });

  it("writes with the key of each change's own identity, also when the identity changes meanwhile", async () => {
    const store = slowStore();
    const hook = mount(store, provisional);
    await store.answerRead(PATH_KEY);
    const [a, b] = [rect(), rect()];
    act(() => hook.current.addAnnotation(a));
    act(() => hook.current.addAnnotation(b));
    hook.rerender({ d: snapshot });
    await store.answerRead(HASH_KEY);
    // The hashed key holds nothing: the list is empty, and the two stay under the path alone.
    expect(hook.current.annotations).toEqual([]);
    await store.finishWrite(0);
    await store.finishWrite(1);
    expect(store.sets.map((s) => s.key)).toEqual([PATH_KEY, PATH_KEY]);
    expect(ids(store.values.get(PATH_KEY))).toEqual([a.id, b.id]);
    expect(store.values.has(HASH_KEY)).toBe(false);
    hook.unmount();
  });
});

/** A store that answers every call at once, holding its values in a map. */
function quickStore(initial: Record<string, string>, refuse?: (key: string) => string | undefined) {
  const values = new Map(Object.entries(initial));
  const calls: string[] = [];
  const host: TovalenHost = {
    readFileBytes: async () => new ArrayBuffer(0),
    annotationStore: {
      get: async (key) => {
        calls.push(`get ${key}`);
        return values.get(key) ?? null;
      },
      set: async (key, value) => {
        calls.push(`set ${key}`);
        const refusal = refuse?.(key);
        if (refusal !== undefined) throw refusal;
        if (value !== null) values.set(key, value);
        return null;
      },
    },
  };
  return { host, values, calls };
}

describe("stored records that are not well-formed marks", () => {
  const damaged = `[null,${storedMarks("kept").slice(1, -1)},{"id":"half"},7]`;

  it("are left out; the stored text is kept whole under a free key of its own before the marks are written back, and the user is told once", async () => {
    const taken = `${HASH_KEY}.corrupt-`;
    const store = quickStore({ [HASH_KEY]: damaged });
    // An earlier set-aside in the same second keeps its value: the name gets "-2".
    const realGet = store.host.annotationStore.get;
    store.host.annotationStore.get = async (key) => (key.startsWith(taken) && !key.endsWith("-2") ? "[]" : realGet(key));
    const hook = renderHook(({ d }: { d: TovalenDocument }) => useAnnotations(store.host, d), { d: snapshot });
    await settle();
    await settle();
    expect(hook.current.annotations.map((a) => a.id)).toEqual(["kept"]);
    expect(hook.current.persistError).toBeUndefined();
    const asides = [...store.values.keys()].filter((k) => k.startsWith(taken));
    expect(asides).toHaveLength(1);
    expect(asides[0]).toMatch(/\.corrupt-\d{8}T\d{6}Z-2$/);
    expect(store.values.get(asides[0]!)).toBe(damaged);
    expect(store.values.get(HASH_KEY)).toBe(storedMarks("kept"));
    expect(store.calls.filter((c) => c.startsWith("set"))).toEqual([`set ${asides[0]}`, `set ${HASH_KEY}`]);
    expect(hook.current.storeNotice).toContain("有 3 条记录已损坏");
    expect(hook.current.storeNotice).toContain(asides[0]);
    hook.unmount();

    // The next reading finds the marks alone: nothing more is kept aside, nothing is said.
    const again = renderHook(({ d }: { d: TovalenDocument }) => useAnnotations(store.host, d), { d: snapshot });
    await settle();
    expect(again.current.annotations.map((a) => a.id)).toEqual(["kept"]);
    expect(again.current.storeNotice).toBeUndefined();
    expect([...store.values.keys()].filter((k) => k.startsWith(taken))).toEqual(asides);
    again.unmount();
  });

  it("are left to the next reading by a reading that was left before its answer came", async () => {
    const store = slowStore({ [HASH_KEY]: damaged });
    const hook = mount(store, snapshot);
    hook.rerender({ d: { ...snapshot, sourcePath: "/other.md", sourceSha256: "0a".repeat(32) } });
    await store.answerRead(HASH_KEY);
    await settle();
    expect(store.gets.map((g) => g.key).filter((k) => k.includes(".corrupt-"))).toEqual([]);
    expect(store.sets).toEqual([]);
    hook.unmount();
  });

  it("are never written over when their text cannot be kept aside: every write fails, the changes stay in memory", async () => {
    const store = quickStore({ [HASH_KEY]: damaged }, (key) => (key.includes(".corrupt-") ? "标注存储正忙" : undefined));
    const hook = renderHook(({ d }: { d: TovalenDocument }) => useAnnotations(store.host, d), { d: snapshot });
    await settle();
    await settle();
    expect(hook.current.persistError).toBe("保存标注失败：标注存储正忙");
    const a = rect();
    act(() => hook.current.addAnnotation(a));
    await settle();
    expect(hook.current.annotations.map((x) => x.id)).toEqual(["kept", a.id]);
    expect(hook.current.persistError).toBe("保存标注失败：标注存储正忙");
    expect(store.values.get(HASH_KEY)).toBe(damaged);
    expect(store.calls.filter((c) => c === `set ${HASH_KEY}`)).toEqual([]);
    hook.unmount();
  });
});

describe("stored values that are not a list of marks", () => {
  it.each([
    { name: "not JSON", damaged: "{not json", reason: NOT_JSON },
    { name: "JSON of another shape", damaged: '{"a":1}', reason: NOT_A_LIST },
  ])("$name: kept whole under a key of its own, then the marks drawn are saved, and the user is told once", async ({ damaged, reason }) => {
    const store = quickStore({ [HASH_KEY]: damaged });
    const hook = renderHook(({ d }: { d: TovalenDocument }) => useAnnotations(store.host, d), { d: snapshot });
    // One mark drawn while the read is out, one after it.
    const [a, b] = [rect(), rect()];
    act(() => hook.current.addAnnotation(a));
    await settle();
    await settle();
    act(() => hook.current.addAnnotation(b));
    await settle();
    expect(hook.current.annotations.map((x) => x.id)).toEqual([a.id, b.id]);
    expect(hook.current.persistError).toBeUndefined();
    const asides = [...store.values.keys()].filter((k) => k.startsWith(`${HASH_KEY}.corrupt-`));
    expect(asides).toHaveLength(1);
    expect(store.values.get(asides[0]!)).toBe(damaged);
    expect(store.calls.filter((c) => c.startsWith("set"))).toEqual([`set ${asides[0]}`, `set ${HASH_KEY}`, `set ${HASH_KEY}`]);
    expect(ids(store.values.get(HASH_KEY))).toEqual([a.id, b.id]);
    expect(hook.current.storeNotice).toBe(damagedNotice(reason, asides[0]!));
    hook.unmount();

    // Opened again: the marks come back, nothing more is kept aside, nothing is said.
    const again = renderHook(({ d }: { d: TovalenDocument }) => useAnnotations(store.host, d), { d: snapshot });
    await settle();
    expect(again.current.annotations.map((x) => x.id)).toEqual([a.id, b.id]);
    expect(again.current.storeNotice).toBeUndefined();
    expect(again.current.persistError).toBeUndefined();
    expect([...store.values.keys()].filter((k) => k.includes(".corrupt-"))).toEqual(asides);
    again.unmount();
  });
});

describe("changes made before the stored list is known", () => {
  it("are held while the read is out, then applied on top of the stored list and written once", async () => {
    const store = slowStore({ [HASH_KEY]: storedMarks("stored") });
    const hook = mount(store, snapshot);
    const [a, b] = [rect(), rect()];
    act(() => hook.current.addAnnotation(a));
    act(() => hook.current.addAnnotation(b));
    act(() => hook.current.removeAnnotation(a.id));
    await settle();
    expect(store.sets).toHaveLength(0);
    expect(hook.current.annotations.map((x) => x.id)).toEqual([b.id]);
    await store.answerRead(HASH_KEY);
    expect(hook.current.annotations.map((x) => x.id)).toEqual(["stored", b.id]);
    expect(store.sets.map((s) => [s.key, ids(s.value)])).toEqual([[HASH_KEY, ["stored", b.id]]]);
    await store.finishWrite(0);
    expect(ids(store.values.get(HASH_KEY))).toEqual(["stored", b.id]);
    hook.unmount();
  });

  it("are still written under their own key when the identity changed before that key's read came back", async () => {
    const store = slowStore({ [PATH_KEY]: storedMarks("stored") });
    const hook = mount(store, provisional);
    const a = rect();
    act(() => hook.current.addAnnotation(a));
    hook.rerender({ d: snapshot });
    await store.answerRead(HASH_KEY);
    await store.answerRead(PATH_KEY);
    expect(hook.current.annotations).toEqual([]);
    await store.finishWrite(0);
    expect(ids(store.values.get(PATH_KEY))).toEqual(["stored", a.id]);
    hook.unmount();
  });

  it("are never written after a failed read: the stored value stays, the changes stay in memory, the banner stays", async () => {
    const store = slowStore({ [HASH_KEY]: storedMarks("stored") });
    const hook = mount(store, snapshot);
    store.gets[0]!.answer.reject("读不到标注存储");
    await settle();
    expect(hook.current.persistError).toBe("读取标注失败：读不到标注存储");
    expect(hook.current.loaded).toBe(true);
    const a = rect();
    act(() => hook.current.addAnnotation(a));
    act(() => hook.current.removeAnnotation("nothing"));
    await settle();
    expect(hook.current.annotations.map((x) => x.id)).toEqual([a.id]);
    expect(hook.current.persistError).toBe("读取标注失败：读不到标注存储");
    expect(store.sets).toHaveLength(0);
    expect(store.values.get(HASH_KEY)).toBe(storedMarks("stored"));
    hook.unmount();
  });
});

describe("exportText", () => {
  it("is none for an empty list and the agent text otherwise", async () => {
    const store = slowStore();
    const hook = mount(store, snapshot);
    await store.answerRead(HASH_KEY);
    expect(hook.current.exportText()).toBeUndefined();
    act(() => hook.current.addAnnotation(rect("标题写错了")));
    await settle();
    expect(hook.current.exportText()).toBe(
      `[Tovalen 标注] ${PATH}（text）\n1. [文本块 1] 相对位置(0.10,0.10) 大小0.20x0.20 —— 标题写错了\n   该处内容：第一段`,
    );
    hook.unmount();
  });
});
