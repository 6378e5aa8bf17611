/*
 * Reads one agent run's parameters from the action's JSON params. Annotations come first, then the
 * required strings agent, source and output, then the optional values. Every step returns on its
 * first failure, so exactly one error is answered.
 */
#include "agent/dispatch_request.h"

#include "action/params.h"

namespace tovalen {
namespace {

// A member that is missing, or present with another type, is absent without error: {"unitId": 3}
// leaves unitId empty.
std::optional<std::string> string_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Result<Annotation> parse_annotation(const json& element) {
  // A non-object element and a missing or non-string note share one message.
  if (!element.is_object()) return input_error("bad_annotations", "每条标注都要有 note");
  auto note = string_member(element, "note");
  if (!note) return input_error("bad_annotations", "每条标注都要有 note");
  return Annotation{std::move(*note), string_member(element, "unitId"), string_member(element, "unitText")};
}

Result<DispatchRequest> read_dispatch_request(const json& params) {
  DispatchRequest request;
  // Without the key the list stays empty; a present null is not an array and fails.
  if (const json* list = find_param(params, "annotations")) {
    if (!list->is_array()) return input_error("bad_annotations", "annotations 必须是数组");
    for (const json& element : *list) {
      auto annotation = parse_annotation(element);
      if (!annotation) return std::move(annotation).error();
      request.annotations.push_back(std::move(annotation).value());
    }
  }
  // Checked after the annotations, so a malformed list is reported even when agent is missing too.
  auto agent = require_str(params, "agent");
  if (!agent) return std::move(agent).error();
  request.agent = std::move(agent).value();
  auto source = require_str(params, "source");
  if (!source) return std::move(source).error();
  request.source = std::move(source).value();
  request.expectedSourceSha256 = optional_str(params, "expectedSourceSha256");
  auto output = require_str(params, "output");
  if (!output) return std::move(output).error();
  request.output = std::move(output).value();
  // Mistyped optional values such as {"cwd": false} do not fail the request; they read as absent.
  request.instruction = optional_str(params, "instruction");
  request.cwd = optional_str(params, "cwd");
  request.timeoutSecs = count_param(params, "timeoutSecs");
  request.dryRun = flag_param(params, "dryRun");
  return request;
}

}  // namespace tovalen
