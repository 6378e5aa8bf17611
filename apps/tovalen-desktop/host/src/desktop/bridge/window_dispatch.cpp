#include "desktop/bridge/window_dispatch.h"

#include "action/action_table.h"
#include "action/dispatch.h"
#include "action/dispatch_text.h"

#include <mutex>

namespace tovalen::desktop {
namespace {

// Inspections take turns: each workspace's panel asks for the snapshot of the file it shows,
// so switching workspaces while a large file is read would otherwise hold the file and its
// snapshot twice at once in the window process.
std::mutex& inspection_turn() {
  static std::mutex turn;
  return turn;
}

}  // namespace

TextDispatcher window_dispatcher() {
  TextDispatcher whole = whole_value_dispatcher([](std::string_view action, const json& params) { return dispatch(action, params); });
  return [whole = std::move(whole)](std::string_view action, const json& params, const TextSink& out) {
    if (action != action::id::kDocumentInspect) return whole(action, params, out);
    const std::lock_guard turn(inspection_turn());
    DispatchText answer = dispatch_text(action, params, &out, &kWindowSnapshotCeiling);
    // A failure is answered as compact text like every other small answer; so is a snapshot
    // whose text could not be written (a string of invalid UTF-8 comes back as "{}"), with
    // such bytes replaced and its units left out.
    const bool ok = answer.envelope.value("ok", false);
    if (!ok || answer.text == "{}") return out(resolve_json(answer.envelope).text);
    out(answer.text);
  };
}

}  // namespace tovalen::desktop
