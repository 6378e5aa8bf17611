#include "track/tracked_document.h"

#include <algorithm>

#include "lib/utf8.h"
#include "track/escape_xml.h"
#include "track/word_runs.h"
#include "xml/character_data.h"
#include "xml/xml_chars.h"

namespace tovalen {
namespace {

constexpr std::size_t kShownOldChars = 80;

CoreError ambiguous(std::size_t index, std::string_view old_text, std::size_t matches) {
  return with_details(
      refused_error("ambiguous_replacement",
                    "替换项「" + std::string(utf8::take_scalars(old_text, kShownOldChars)) +
                        "」必须在一个 Word 文本节点中唯一出现；实际匹配 " + std::to_string(matches) +
                        " 次。请把 patch 写得更精确。"),
      json{{"change_index", index}, {"matches", matches}, {"old", old_text}});
}

CoreError multi_text(std::size_t index, std::string_view old_text) {
  return with_details(
      refused_error("multi_text_run", "该替换命中一个含多个文本节点的 Word run；为避免破坏格式，核心拒绝自动修改。"),
      json{{"change_index", index}, {"old", old_text}});
}

CoreError unsafe_rewrite(std::size_t index, std::string_view old_text, std::string why) {
  return with_details(refused_error("unsafe_run_rewrite", "changes[" + std::to_string(index) + "] " + why),
                      json{{"change_index", index}, {"old", old_text}});
}

}  // namespace

TrackedDocument::TrackedDocument(std::string_view document) : document_(document) {
  const std::vector<RunSpan> runs = collect_runs(document);
  nodes_.reserve(runs.size());
  for (const RunSpan& run : runs) add_node(document.substr(run.begin, run.end - run.begin), run.begin);
  top_level_ = nodes_.size();
}

TrackedDocument::NodeId TrackedDocument::add_node(std::string_view bytes, std::size_t offset) {
  const auto id = static_cast<NodeId>(nodes_.size());
  Node node;
  node.bytes = bytes;
  node.offset = offset;
  nodes_.push_back(node);
  const std::vector<RunTextNode> texts = run_text_nodes(bytes);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto text = read_text(texts[i].text);
    if (text) by_text_[*text].push_back(TextAt{id, static_cast<std::uint32_t>(i)});
  }
  return id;
}

std::optional<std::string_view> TrackedDocument::read_text(std::string_view stored) {
  // Only a reference, markup (a CDATA section) or a carriage return reads as other bytes than
  // it is stored in; most nodes are their own text and cost no copy.
  if (stored.find_first_of("&<\r") == std::string_view::npos) return stored;
  auto text = content_text(stored);
  if (!text) return std::nullopt;
  return decoded_.emplace_back(std::move(*text));
}

TrackedDocument::NodeId TrackedDocument::add_owned(std::string bytes) {
  if (bytes.empty()) return kNoNode;
  return add_node(owned_.emplace_back(std::move(bytes)), 0);
}

std::vector<TrackedDocument::TextAt> TrackedDocument::live_matches(std::string_view text) {
  auto it = by_text_.find(text);
  if (it == by_text_.end()) return {};
  std::erase_if(it->second, [&](const TextAt& at) { return nodes_[at.run].replaced; });
  return it->second;
}

Status TrackedDocument::replace(std::size_t change_index, std::string_view old_text, std::string_view new_text,
                                std::string_view revision_attributes) {
  const std::vector<TextAt> matches = live_matches(old_text);
  if (matches.size() != 1) return ambiguous(change_index, old_text, matches.size());
  const NodeId id = matches.front().run;
  const std::string_view run = nodes_[id].bytes;
  const std::vector<RunTextNode> texts = run_text_nodes(run);
  const RunTextNode& node = texts[matches.front().index];

  // The deleted half keeps the node's text in the form it was stored in.
  RunRewrite rewrite = rewrite_run(run, node, node.text, escape_xml(new_text));
  if (rewrite.whole && texts.size() != 1) return multi_text(change_index, old_text);

  // Word refuses a document holding these characters, escaped or not.
  if (auto bad = first_non_xml_char(new_text)) {
    return unsafe_rewrite(change_index, old_text,
                          "的 new 含有 XML 不允许的字符 " + code_point_name(*bad) + "，写进去 Word 将打不开新副本，核心拒绝写入。");
  }
  if (auto bad = first_non_xml_char(revision_attributes)) {
    return unsafe_rewrite(change_index, old_text,
                          "的修订作者含有 XML 不允许的字符 " + code_point_name(*bad) + "，写进去 Word 将打不开新副本，核心拒绝写入。");
  }

  // The byte rule ends a run at the first "</w:r>": after a self-closing <w:r/>, or around a
  // text box or a nested run, that need not be the run's own end, and writing such a span
  // twice inside w:del and w:ins, or splitting it, would leave unbalanced markup behind.
  for (const std::string* piece : {&rewrite.before, &rewrite.deleted, &rewrite.inserted, &rewrite.after}) {
    if (!is_balanced_fragment(*piece)) {
      return unsafe_rewrite(change_index, old_text,
                            "命中的 Word run 不是完整的 XML 片段（自闭合的 <w:r/> 之后跨段落、文本框或嵌套的 run），"
                            "改写会破坏 word/document.xml，核心拒绝自动修改。");
    }
  }

  const std::size_t written = rewrite.before.size() + kDelOpen.size() + 2 * revision_attributes.size() + 2 +
                              rewrite.deleted.size() + kDelCloseInsOpen.size() + rewrite.inserted.size() +
                              kInsClose.size() + rewrite.after.size();
  if (written > run.size()) extra_bytes_ += written - run.size();
  const std::string_view revision = owned_.emplace_back(revision_attributes);
  const NodeId before = add_owned(std::move(rewrite.before));
  const NodeId deleted = add_owned(std::move(rewrite.deleted));
  const NodeId inserted = add_owned(std::move(rewrite.inserted));
  const NodeId after = add_owned(std::move(rewrite.after));
  Node& replaced = nodes_[id];
  replaced.replaced = true;
  replaced.revision = revision;
  replaced.before = before;
  replaced.deleted = deleted;
  replaced.inserted = inserted;
  replaced.after = after;
  return ok_status();
}

void TrackedDocument::emit(NodeId root, std::string& out) const {
  // Pairs nest when a later change rewrites an inserted half, as deep as the patch is long:
  // an explicit stack instead of recursion.
  struct Item {
    std::string_view text;
    NodeId node = 0;
    bool is_node = false;
  };
  std::vector<Item> stack{Item{{}, root, true}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    if (!item.is_node) {
      out.append(item.text);
      continue;
    }
    const Node& node = nodes_[item.node];
    if (!node.replaced) {
      out.append(node.bytes);
      continue;
    }
    // Pushed in reverse: BEFORE <w:del ATTRS> DELETED </w:del><w:ins ATTRS> INSERTED </w:ins> AFTER
    if (node.after != kNoNode) stack.push_back(Item{{}, node.after, true});
    stack.push_back(Item{kInsClose});
    stack.push_back(Item{{}, node.inserted, true});
    stack.push_back(Item{">"});
    stack.push_back(Item{node.revision});
    stack.push_back(Item{kDelCloseInsOpen});
    stack.push_back(Item{{}, node.deleted, true});
    stack.push_back(Item{">"});
    stack.push_back(Item{node.revision});
    stack.push_back(Item{kDelOpen});
    if (node.before != kNoNode) stack.push_back(Item{{}, node.before, true});
  }
}

std::string TrackedDocument::text() const {
  std::string out;
  out.reserve(document_.size() + extra_bytes_);
  std::size_t pos = 0;
  for (NodeId id = 0; id < top_level_; ++id) {
    const Node& node = nodes_[id];
    out.append(document_.substr(pos, node.offset - pos));
    emit(id, out);
    pos = node.offset + node.bytes.size();
  }
  out.append(document_.substr(pos));
  return out;
}

}  // namespace tovalen
