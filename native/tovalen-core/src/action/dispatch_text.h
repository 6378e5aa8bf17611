// An action answered as the pretty JSON text of its envelope, for faces that print it.
#pragma once

#include <string>
#include <string_view>

#include "lib/json_text.h"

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
DispatchText dispatch_text(std::string_view action_id, const json& params);

}  // namespace tovalen
