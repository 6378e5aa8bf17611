// An action answered as the pretty JSON text of its envelope, for faces that print it.
#pragma once

#include <string>
#include <string_view>

#include "inspect/snapshot_budget.h"
#include "lib/json_text.h"
#include "lib/pretty_json_writer.h"

namespace tovalen {

struct DispatchText {
  // The envelope, for its outcome (ok, error class). For an inspection that succeeded, its
  // "units" member is an empty placeholder: the units exist only in `text`.
  json envelope;
  // Exactly to_pretty_json(dispatch(action_id, params)), or "{}" when that cannot be written.
  std::string text;
};

// Same answer as dispatch(), as text. A successful document.inspect writes its units straight
// from the snapshot: a large document has tens of thousands of units, and giving each its own
// JSON value to print and then free was most of the time and memory of the whole call.
// With `sink`, a successful inspection's text goes to it in pieces of about 1 MiB as it is
// written, and `text` holds only what follows the last piece: the caller prints the pieces as
// they come and then `text`, and never holds the whole answer. Small answers, failures and
// other actions come whole in `text`.
// With `ceiling`, document.inspect refuses files and snapshots past it (snapshot_too_large).
DispatchText dispatch_text(std::string_view action_id, const json& params, const TextSink* sink = nullptr,
                           const SnapshotCeiling* ceiling = nullptr);

}  // namespace tovalen
