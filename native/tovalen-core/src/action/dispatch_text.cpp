#include "action/dispatch_text.h"

#include "action/action_table.h"
#include "action/actions.h"
#include "action/call_guard.h"
#include "action/dispatch.h"
#include "action/envelope.h"
#include "lib/cancellation.h"
#include "lib/pretty_json_writer.h"
#include "lib/utf8.h"

namespace tovalen {
namespace {

constexpr std::string_view kUnitsKey = "units";

// One unit as an object of the envelope's units array (depth 2), keys in ascending order
// as the JSON value of a unit would have them. Its strings go on in pieces as they are written
// (a sheet's text can be tens of MB): units are written with a sink only once every string in
// them is known to be writable.
bool write_unit(PrettyJsonOut& out, const Unit& u) {
  const auto member = [&](std::string_view key, std::string_view value, bool last) {
    out.indent(3);
    out.raw("\"");
    out.raw(key);
    out.raw("\": ");
    if (!out.string(value, true)) return false;
    out.raw(last ? "\n" : ",\n");
    return true;
  };
  out.raw("{\n");
  const bool ok = member("id", u.id, false) && member("kind", u.kind, false) && member("label", u.label, false) &&
                  (!u.note || member("note", *u.note, false)) && member("text", u.text, false) &&
                  member("textSha256", u.textSha256, true);
  if (!ok) return false;
  out.indent(2);
  out.raw("}");
  return true;
}

bool write_units(PrettyJsonOut& out, const std::vector<Unit>& units) {
  if (units.empty()) {
    out.raw("[]");
    return true;
  }
  out.raw("[\n");
  for (std::size_t i = 0; i < units.size(); ++i) {
    // An answer nobody waits for any more is not written on.
    if (cancel_requested()) return false;
    if (i > 0) out.raw(",\n");
    out.indent(2);
    if (!write_unit(out, units[i])) return false;
    out.pass_on_if_large();
  }
  out.raw("\n");
  out.indent(1);
  out.raw("]");
  return true;
}

DispatchText printed(json envelope) {
  std::string text = to_pretty_json(envelope).value_or("{}");
  return {std::move(envelope), std::move(text)};
}

// Every string of every unit is valid UTF-8, so that the units will be written whole: only
// then may their text go out before it is complete.
bool units_writable(const std::vector<Unit>& units) {
  for (const Unit& u : units) {
    if (!utf8::is_valid(u.id) || !utf8::is_valid(u.kind) || !utf8::is_valid(u.label) || !utf8::is_valid(u.text) ||
        !utf8::is_valid(u.textSha256) || (u.note && !utf8::is_valid(*u.note))) {
      return false;
    }
  }
  return true;
}

Result<DispatchText> inspection_text(std::string_view action_id, const json& params, const TextSink* sink,
                                     const SnapshotCeiling* ceiling) {
  auto doc = inspect_from_params(params, ceiling);
  if (!doc) return std::move(doc).error();

  const std::vector<Unit> units = std::move(doc->units);
  doc->units.clear();
  json envelope = success_envelope(action_id, to_json(*doc));  // "units": [] holds the place
  if (sink != nullptr && !units_writable(units)) sink = nullptr;
  std::optional<std::string> text = write_pretty_json(
      envelope, kUnitsKey, [&](PrettyJsonOut& out, std::size_t) { return write_units(out, units); }, sink);
  return DispatchText{std::move(envelope), std::move(text).value_or("{}")};
}

}  // namespace

DispatchText dispatch_text(std::string_view action_id, const json& params, const TextSink* sink,
                           const SnapshotCeiling* ceiling) {
  if (action_id != action::id::kDocumentInspect) return printed(dispatch(action_id, params));
  Result<DispatchText> answer =
      guarded_call(action_id, params, [&] { return inspection_text(action_id, params, sink, ceiling); });
  if (!answer) return printed(failure_envelope(action_id, std::move(answer).error()));
  return std::move(answer).value();
}

}  // namespace tovalen
