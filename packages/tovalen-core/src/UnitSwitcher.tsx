// The unit strip: one button per unit in the record's order; it scrolls sideways when the
// buttons do not fit. Buttons are memoised, so a switch redraws only the two that change.
import { memo } from "react";

import type { TovalenUnit } from "./document-model";

export interface UnitSwitcherProps {
  units: TovalenUnit[];
  activeUnitId: string;
  onChange: (unitId: string) => void;
}

const UnitButton = memo(function UnitButton({
  id,
  label,
  active,
  onChange,
}: {
  id: string;
  label: string;
  active: boolean;
  onChange: (unitId: string) => void;
}) {
  return (
    <button
      type="button"
      title={label}
      onClick={() => onChange(id)}
      data-unit-id={id}
      className={`shrink-0 rounded px-2 py-0.5 whitespace-nowrap ${active ? "bg-blue-600 text-white" : "text-gray-400 hover:bg-white/10"}`}
    >
      {label}
    </button>
  );
});

export function UnitSwitcher({ units, activeUnitId, onChange }: UnitSwitcherProps) {
  return (
    <div className="flex h-8 shrink-0 items-center gap-1 overflow-x-auto border-b border-white/10 px-2 text-[11px]">
      {units.map((unit, i) => (
        <UnitButton key={i} id={unit.id} label={unit.label} active={unit.id === activeUnitId} onChange={onChange} />
      ))}
    </div>
  );
}
