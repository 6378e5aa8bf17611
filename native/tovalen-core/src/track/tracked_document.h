// The document part of one apply: its runs are collected once and their text nodes indexed by
// their text as the snapshot reads it (references decoded, whatever form the document stores a
// character in), so that each replacement costs about the size of the run it rewrites,
// not the size of the document. The outcome is byte for byte that of rescanning the whole text
// before every change: a rewritten run is replaced in the index by the runs written in its
// place (the deleted half, which holds no text node any more; the inserted half, which later
// changes can match and wrap again; the runs split off before and after the node, whose text
// nodes later changes can match), and every byte outside the rewritten runs stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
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

  // Replaces the one text node whose text is exactly `old_text`, wherever it stands in its run
  // and however its characters are stored (literally, as entities or as character references,
  // in a CDATA section), by a deletion/insertion pair carrying `revision_attributes`: the
  // deleted half holds the node's stored bytes, the inserted half `new_text` escaped. What else
  // the run holds stays in runs of its own before and after the pair (rewrite_run). Refuses,
  // naming `change_index`: ambiguous_replacement (no such node or several), multi_text_run (a
  // run that cannot be split holds other text nodes), unsafe_run_rewrite (a piece written
  // would not be whole elements, or the new text or the attributes hold a character XML
  // cannot carry). Nothing changes on a refusal.
  Status replace(std::size_t change_index, std::string_view old_text, std::string_view new_text,
                 std::string_view revision_attributes);

  // The document text with every replacement made so far.
  std::string text() const;

 private:
  using NodeId = std::uint32_t;
  static constexpr NodeId kNoNode = ~NodeId{0};
  struct Node {
    std::string_view bytes;    // the run: a slice of the document or of `owned_`
    std::size_t offset = 0;    // top-level runs: where the run starts in the document
    bool replaced = false;
    NodeId before = kNoNode;   // once replaced: the runs split off, and the halves
    NodeId deleted = kNoNode;
    NodeId inserted = kNoNode;
    NodeId after = kNoNode;
    std::string_view revision;  // the pair's attributes, once replaced
  };
  // One text node: the run holding it and its place among the run's text nodes.
  struct TextAt {
    NodeId run = 0;
    std::uint32_t index = 0;
  };

  NodeId add_node(std::string_view bytes, std::size_t offset);
  NodeId add_owned(std::string bytes);
  // Text nodes of live runs whose text is exactly `text`; those of runs replaced since are
  // dropped from the index on the way.
  std::vector<TextAt> live_matches(std::string_view text);
  // The text a node's stored bytes read as: the bytes themselves when they hold nothing to
  // decode, else a copy kept in `decoded_`. None when they cannot be read (an unknown entity,
  // a lone "&"): such a node matches no old text, as it never did.
  std::optional<std::string_view> read_text(std::string_view stored);
  void emit(NodeId root, std::string& out) const;

  std::string_view document_;
  std::vector<Node> nodes_;
  std::size_t top_level_ = 0;  // nodes_[0, top_level_) are the document's own runs, in order
  std::deque<std::string> owned_;  // bytes of the halves and the revision attributes
  std::deque<std::string> decoded_;  // texts of the nodes that are not stored as they read
  std::unordered_map<std::string_view, std::vector<TextAt>> by_text_;
  std::size_t extra_bytes_ = 0;  // what the pairs add to the document's length
};

}  // namespace tovalen
