// The AI service settings over the whole window. The key field starts empty, is sent only by
// "保存", and leaves the page with the dialog: the form, typed key included, lives only while
// the dialog is open and is cleared on save and on cancel.
import { useState } from "react";

import type { AiSettingsView } from "../host";
import { useServices } from "../services";
import { ModalLayer } from "../shell/ModalLayer";
import { initialForm, PROVIDERS, settingsInput, withProvider, type SettingsForm } from "./settingsForm";

// Our key protector is the stand-in for the Windows data-protection API: say what it does.
export const KEY_NOTE = "密钥按当前登录用户加密保存（AES-256-GCM，主密钥只有本用户可读），只在后端解密，不返回前端、不写日志。";

interface SettingsDialogProps {
  initial: AiSettingsView | null;
  onClose: () => void;
  onSaved: (view: AiSettingsView) => void;
}

export function SettingsDialog({ initial, onClose, onSaved }: SettingsDialogProps) {
  const { aiSettingsSet } = useServices();
  const [form, setForm] = useState<SettingsForm>(() => initialForm(initial));
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<SettingsForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = () => {
    aiSettingsSet(settingsInput(form)).then(
      (view) => {
        setForm((f) => ({ ...f, apiKey: "" }));
        onSaved(view);
      },
      (failure: unknown) => setError(String(failure)),
    );
  };
  const cancel = () => {
    setForm((f) => ({ ...f, apiKey: "" }));
    onClose();
  };

  const field = "w-full rounded border border-white/15 bg-black/30 p-1.5";
  // The web view draws a choice box on its own light ground: dark text keeps it readable.
  const choice = "w-full rounded p-1.5 text-gray-900";
  return (
    <ModalLayer onDismiss={cancel}>
      <div data-tovalen-settings className="flex max-h-full w-[520px] flex-col gap-2 overflow-auto rounded border border-white/15 bg-[#171a21] p-4 text-xs">
        <h2 className="text-sm font-semibold">AI 服务设置</h2>
        <label className="flex flex-col gap-1">
          服务商（provider）
          <select name="provider" value={form.provider} onChange={(e) => setForm((f) => withProvider(f, e.target.value))} className={choice}>
            {PROVIDERS.map((p) => (
              <option key={p} value={p}>{p}</option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          model
          <input name="model" value={form.model} onChange={(e) => set({ model: e.target.value })} className={field} />
        </label>
        <label className="flex flex-col gap-1">
          endpoint
          <input name="endpoint" value={form.endpoint} onChange={(e) => set({ endpoint: e.target.value })} className={field} />
        </label>
        <label className="flex flex-col gap-1">
          单批超时时间（秒，建议 120）
          <input name="timeoutSecs" type="number" min={5} max={600} step={5} value={Number.isNaN(form.timeoutSecs) ? "" : form.timeoutSecs}
            onChange={(e) => set({ timeoutSecs: e.target.value === "" ? 0 : e.target.valueAsNumber })} className={field} />
        </label>
        <label className="flex flex-col gap-1">
          结构化输出（structuredMode）
          <select name="structuredMode" value={form.structuredMode} onChange={(e) => set({ structuredMode: e.target.value })} className={choice}>
            <option value="json_schema">json_schema（严格校验，OpenAI 系推荐）</option>
            <option value="json_object">json_object（Kimi 兼容性最稳）</option>
          </select>
        </label>
        <label className="flex flex-col gap-1">
          temperature（0–2，留空 = 不发送用模型默认；kimi-k3 必须为 1）
          <input name="temperature" type="number" min={0} max={2} step={0.1} value={form.temperature} onChange={(e) => set({ temperature: e.target.value })} className={field} />
        </label>
        <label className="flex flex-col gap-1">
          API 密钥（留空则保留已保存密钥）
          <input name="apiKey" type="password" autoComplete="new-password" value={form.apiKey} onChange={(e) => set({ apiKey: e.target.value })} className={field} />
        </label>
        <p className="text-gray-500">{KEY_NOTE}</p>
        {error && <p data-tovalen-settings-error className="text-red-400">{error}</p>}
        <div className="flex justify-end gap-2">
          <button type="button" onClick={cancel} className="rounded border border-white/15 px-3 py-1">取消</button>
          <button type="button" onClick={save} className="rounded bg-red-600 px-3 py-1 text-white">保存</button>
        </div>
      </div>
    </ModalLayer>
  );
}
