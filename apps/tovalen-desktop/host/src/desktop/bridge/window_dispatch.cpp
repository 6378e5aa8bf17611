#include "desktop/bridge/window_dispatch.h"

#include <memory>

#include "action/action_table.h"
#include "action/dispatch.h"
#include "action/dispatch_text.h"
#include "desktop/bridge/inspection_turns.h"
#include "platform/files.h"

namespace tovalen::desktop {
namespace {

// The file an inspection is of, as the page named it; parameters without a path name no file
// (dispatch refuses them at once).
std::string inspected_file(const json& params) {
  if (params.is_object()) {
    const auto path = params.find("path");
    if (path != params.end() && path->is_string()) return path->get<std::string>();
  }
  return {};
}

}  // namespace

TextDispatcher window_dispatcher(std::chrono::milliseconds settle) {
  TextDispatcher whole = whole_value_dispatcher([](std::string_view action, const json& params) { return dispatch(action, params); });
  auto turns = std::make_shared<InspectionTurns>(settle);
  return [whole = std::move(whole), turns](std::string_view action, const json& params, const TextSink& out) {
    if (action != action::id::kDocumentInspect) return whole(action, params, out);
    // `turn` is the inspection's turn among those of its file, none for a call that names no
    // file: dispatch refuses it at once, and it must not supersede another file's inspection.
    const auto inspect = [&](const InspectionTurns::Turn* turn) {
      // Once given up, nothing more of the answer is written: nobody will take it.
      const TextSink pieces = [&](std::string_view piece) {
        if (turn == nullptr || !turn->superseded()) out(piece);
      };
      DispatchText answer = dispatch_text(action, params, &pieces, &kWindowSnapshotCeiling);
      // A failure is answered as compact text like every other small answer; so is a snapshot
      // whose text could not be written (a string of invalid UTF-8 comes back as "{}"), with
      // such bytes replaced and its units left out.
      const bool ok = answer.envelope.value("ok", false);
      if (!ok || answer.text == "{}") return pieces(resolve_json(answer.envelope).text);
      pieces(answer.text);
    };
    const std::string file = inspected_file(params);
    if (file.empty()) return inspect(nullptr);
    // The file's size as it stands now, for the bound on inspections running together; one that
    // cannot be read weighs nothing (its inspection fails at once).
    const std::uint64_t bytes = tovalen::platform::file_size(file).value_or(0);
    const bool current = turns->run(file, [&](const InspectionTurns::Turn& turn) { inspect(&turn); }, bytes);
    if (!current) throw CallCancelled{};
  };
}

}  // namespace tovalen::desktop
