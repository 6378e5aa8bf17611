/*
 * Turns a DispatchReport into the JSON object answered for a run. Each optional field becomes its
 * value or null, so fields a dry run never fills, such as durationMs, are still present as null
 * rather than missing.
 */
#include "agent/dispatch_report.h"

namespace tovalen {
namespace {

// Null only when the optional is empty; a present 0, -1 or "" keeps its value.
template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

json to_json(const DispatchReport& report) {
  return {{"agent", report.agent},
          {"label", report.label},
          {"command", report.command},
          {"permissionNote", report.permissionNote},
          {"cwd", report.cwd},
          {"prompt", report.prompt},
          {"source", report.source},
          {"output", report.output},
          {"exitCode", or_null(report.exitCode)},
          {"timedOut", report.timedOut},
          {"durationMs", or_null(report.durationMs)},
          {"stdoutTail", or_null(report.stdoutTail)},
          {"stderrTail", or_null(report.stderrTail)},
          {"outputExists", report.outputExists}};
}

}  // namespace tovalen
