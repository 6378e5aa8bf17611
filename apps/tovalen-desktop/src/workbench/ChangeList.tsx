// The changed units of a comparison, each side cut to `limit` UTF-16 code units.
import type { DiffChange } from "../core";

export function ChangeList({ changes, limit, className }: { changes: DiffChange[]; limit: number; className: string }) {
  return (
    <ul data-tovalen-changes className={`max-h-[10rem] overflow-auto ${className}`}>
      {changes.map((change) => (
        <li key={change.id} className="border-b border-white/5 py-1">
          <div className="text-gray-500">{change.label}</div>
          <div className="text-red-400 line-through">{change.before.slice(0, limit)}</div>
          <div className="text-green-400">{change.after.slice(0, limit)}</div>
        </li>
      ))}
    </ul>
  );
}
