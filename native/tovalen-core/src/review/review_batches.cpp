/*
 * Measures units by their compact JSON text, both against the whole-document limit and in a greedy
 * split into comma-joined batches inside brackets.
 */
#include "review/review_batches.h"

#include "review/answer_schema.h"

namespace tovalen {

Status check_review_context(const std::vector<Unit>& units) {
  Result<std::string> all = units_to_json(units);
  if (!all) return std::move(all).error();
  if (all->size() > REVIEW_CONTEXT_LIMIT) {
    return input_error("ai_context_too_large", "AI 上下文超过 " + std::to_string(REVIEW_CONTEXT_LIMIT / (1024 * 1024)) +
                                                   " MB；请缩小检查范围或分文件检查。");
  }
  return ok_status();
}

Result<std::vector<std::vector<Unit>>> split_into_batches(const std::vector<Unit>& units) {
  std::vector<std::vector<Unit>> batches;
  std::vector<Unit> current;
  std::size_t size = 2;  // the brackets
  for (const Unit& unit : units) {
    Result<std::string> text = unit_to_json(unit);
    if (!text) return std::move(text).error();
    const std::size_t length = text->size();
    // A batch always holds at least one unit, so an oversized unit goes alone. Units of 10 and 20
    // bytes take size from 2 to 12, then 33.
    if (!current.empty() && size + 1 + length > REVIEW_BATCH_LIMIT) {
      batches.push_back(std::move(current));
      current.clear();
      size = 2;
    }
    size += current.empty() ? length : 1 + length;
    current.push_back(unit);
  }
  // Pushed even when empty, so an empty document still yields one batch.
  batches.push_back(std::move(current));
  return batches;
}

ShadowDoc batch_snapshot(const ShadowDoc& doc, std::vector<Unit> units) {
  return ShadowDoc{doc.shadow, doc.format, doc.source, doc.summary, std::move(units)};
}

}  // namespace tovalen
