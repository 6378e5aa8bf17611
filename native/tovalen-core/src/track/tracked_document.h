// The document part of one apply: its runs are collected once and indexed by the stored bytes
// of their text node, so that each replacement costs about the size of the run it rewrites,
// not the size of the document. The outcome is byte for byte that of rescanning the whole text
// before every change: a rewritten run is replaced in the index by its two halves (the deleted
// half, which holds no text node any more, and the inserted half, which later changes can
// match and wrap again), and every byte outside the rewritten runs stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/result.h"

namespace tovalen {

class TrackedDocument {
 public:
  // Keeps a view of `document`, which must outlive this object.
  explicit TrackedDocument(std::string_view document);

  // Replaces the one run whose single text node holds exactly `old_text` (stored escaped) by a
  // deletion/insertion pair carrying `revision_attributes`. Refuses, naming `change_index`:
  // ambiguous_replacement (no run or several), multi_text_run (the run has several text
  // nodes), unsafe_run_rewrite (the rewritten halves would not be whole elements, or the new
  // text or the attributes hold a character XML cannot carry). Nothing changes on a refusal.
  Status replace(std::size_t change_index, std::string_view old_text, std::string_view new_text,
                 std::string_view revision_attributes);

  // The document text with every replacement made so far.
  std::string text() const;

 private:
  using NodeId = std::uint32_t;
  struct Node {
    std::string_view bytes;    // the run: a slice of the document or of `owned_`
    std::size_t offset = 0;    // top-level runs: where the run starts in the document
    bool replaced = false;
    NodeId deleted = 0;        // the halves, once replaced
    NodeId inserted = 0;
    std::string_view revision;  // the pair's attributes, once replaced
  };

  NodeId add_node(std::string_view bytes, std::size_t offset);
  // Live runs whose text node holds exactly `stored`; runs replaced since are dropped from
  // the index on the way.
  std::vector<NodeId> live_matches(std::string_view stored);
  void emit(NodeId root, std::string& out) const;

  std::string_view document_;
  std::vector<Node> nodes_;
  std::size_t top_level_ = 0;  // nodes_[0, top_level_) are the document's own runs, in order
  std::deque<std::string> owned_;  // bytes of the halves and the revision attributes
  std::unordered_map<std::string_view, std::vector<NodeId>> by_text_;
  std::size_t extra_bytes_ = 0;  // what the pairs add to the document's length
};

}  // namespace tovalen
