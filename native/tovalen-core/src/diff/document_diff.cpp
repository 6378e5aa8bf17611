/*
 * Compares two inspected snapshots unit by unit and builds a JSON diff report. compare_snapshots
 * merges the ids of both documents into one sorted list without repeats. It looks each id up in
 * per-document indexes that keep the first unit of an id, and reports every id whose text differs.
 * document_diff inspects before, then after, and hands both snapshots to compare_snapshots; the
 * first failing step's error is returned unchanged.
 */
#include "diff/document_diff.h"

#include <algorithm>
#include <unordered_map>

#include "action/params.h"
#include "diff/unit_order.h"
#include "inspect/inspect_document.h"

namespace tovalen {
namespace {

// First unit of each id, as the comparison must take the first one when an id repeats.
std::unordered_map<std::string_view, const Unit*> index_first(const ShadowDoc& doc) {
  std::unordered_map<std::string_view, const Unit*> index;
  index.reserve(doc.units.size());
  // emplace leaves an existing entry alone, so a repeated id keeps the unit seen first; the
  // string_view keys point into doc's units, which must outlive the map.
  for (const Unit& u : doc.units) index.emplace(u.id, &u);
  return index;
}

}  // namespace

Result<json> compare_snapshots(const ShadowDoc& before, const ShadowDoc& after) {
  if (before.format != after.format) {
    return with_details(
        input_error("format_mismatch", "只能对比同一格式的文件：" + before.format + " vs " + after.format),
        json{{"before", before.format}, {"after", after.format}});
  }
  // Each id's sort key is worked out once, not at every comparison of the sort.
  struct Keyed {
    std::pair<std::string_view, std::uint64_t> key;
    std::string_view id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(before.units.size() + after.units.size());
  for (const ShadowDoc* doc : {&before, &after}) {
    for (const Unit& u : doc->units) keyed.push_back({unit_sort_key(u.id), u.id});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return unit_key_less(a.key, a.id, b.key, b.id); });
  std::vector<std::string_view> ids;
  ids.reserve(keyed.size());
  for (const Keyed& k : keyed) {
    // The sort falls back to the whole id bytes on equal keys, so identical ids end up adjacent
    // and this check against the last kept id removes every repeat.
    if (ids.empty() || ids.back() != k.id) ids.push_back(k.id);
  }

  const auto before_index = index_first(before);
  const auto after_index = index_first(after);
  json changes = json::array();
  for (std::string_view id : ids) {
    const auto b = before_index.find(id);
    const auto a = after_index.find(id);
    const Unit* bu = b == before_index.end() ? nullptr : b->second;
    const Unit* au = a == after_index.end() ? nullptr : a->second;
    const std::string_view before_text = bu ? std::string_view(bu->text) : std::string_view();
    const std::string_view after_text = au ? std::string_view(au->text) : std::string_view();
    // A unit missing from one side counts as empty text, so a unit added or removed with empty
    // text is not a change; it still counts in totalUnits and unchangedUnits.
    if (before_text == after_text) continue;
    // The label comes from the after unit when there is one; otherwise bu is non-null, since every
    // id came from one of the two documents.
    changes.push_back({{"id", id},
                       {"label", au ? au->label : bu->label},
                       {"before", before_text},
                       {"after", after_text},
                       {"kind", bu && au ? "modified" : bu ? "removed" : "added"}});
  }
  const std::size_t changed = changes.size();
  return json{{"format", before.format},
              {"before", to_json(before.source)},
              {"after", to_json(after.source)},
              {"summary", {{"totalUnits", ids.size()}, {"changedUnits", changed}, {"unchangedUnits", ids.size() - changed}}},
              {"changes", std::move(changes)}};
}

Result<json> document_diff(const json& params) {
  auto before_path = require_str(params, "before");
  if (!before_path) return std::move(before_path).error();
  auto after_path = require_str(params, "after");
  if (!after_path) return std::move(after_path).error();
  auto before = inspect_document(*before_path);
  if (!before) return std::move(before).error();
  auto after = inspect_document(*after_path);
  if (!after) return std::move(after).error();
  return compare_snapshots(*before, *after);
}

}  // namespace tovalen
