// How the window runs an action: the action core's answer written as text straight into the
// answer's buffer, and inspections bounded by what the page can hold for one file.
#pragma once

#include <chrono>

#include "desktop/bridge/inspection_turns.h"
#include "desktop/bridge/tovalen_call.h"
#include "desktop/commands/file_bytes.h"
#include "inspect/snapshot_budget.h"

namespace tovalen::desktop {

// The page keeps a document's snapshot, units and texts, for as long as it shows the file,
// next to the file's bytes: an inspection in the window reads files up to the preview limit
// (the page cannot show a larger one) and builds snapshots of at most 256 MiB of texts and
// unit records. Larger ones answer snapshot_too_large, and the page goes on without them.
inline constexpr SnapshotCeiling kWindowSnapshotCeiling{PREVIEW_LIMIT, std::uint64_t{256} << 20};

// tovalen::dispatch_text for document.inspect under kWindowSnapshotCeiling, its text handed on
// in pieces as it is written, in the turns of InspectionTurns (with its `settle`): an
// inspection superseded by one of another file throws CallCancelled, which the bridge answers as
// a call given up. Every other action answers its envelope's compact text.
TextDispatcher window_dispatcher(std::chrono::milliseconds settle = kInspectionSettle);

}  // namespace tovalen::desktop
