// Markup Compatibility's alternate content (mc:AlternateContent): one piece of a document
// written several ways, mc:Choice branches for applications that know a newer feature and an
// mc:Fallback for the others. An application shows exactly one branch, so a reader that takes
// every branch reads the same text twice (a Word text box stored as a drawing and again as a
// VML shape). Every pass that collects text or finds elements reads the first branch, normally
// the first Choice (every branch holds the same text; only the markup around it differs), and
// skips the rest.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "xml/xml_name.h"
#include "xml/xml_scanner.h"

namespace tovalen {

class AlternateContentFilter {
 public:
  // Call once for every event of the part, in order, with the local name of a tag (anything
  // for other events). True when the event belongs to a branch that is not read, from its
  // start tag to its end tag inclusive.
  bool skips(XmlEventKind kind, std::string_view local_name) {
    if (skipped_depth_ > 0) {
      if (kind == XmlEventKind::StartTag) ++skipped_depth_;
      if (kind == XmlEventKind::EndTag) --skipped_depth_;
      return true;
    }
    if (kind == XmlEventKind::EndTag) {
      if (!open_.empty() && open_.back().depth == depth_) open_.pop_back();
      --depth_;
      return false;
    }
    if (kind != XmlEventKind::StartTag && kind != XmlEventKind::EmptyTag) return false;
    const bool branch = !open_.empty() && open_.back().depth == depth_ &&
                        (local_name == "Choice" || local_name == "Fallback");
    if (branch && open_.back().branch_read) {
      if (kind == XmlEventKind::StartTag) skipped_depth_ = 1;
      return true;
    }
    if (branch) open_.back().branch_read = true;
    if (kind == XmlEventKind::StartTag) {
      ++depth_;
      if (local_name == "AlternateContent") open_.push_back(Open{depth_, false});
    }
    return false;
  }

 private:
  struct Open {
    std::size_t depth;  // depth_ inside the AlternateContent element
    bool branch_read;
  };
  std::size_t depth_ = 0;          // elements open, those of skipped branches not counted
  std::size_t skipped_depth_ = 0;  // elements open inside the skipped branch
  std::vector<Open> open_;         // AlternateContent elements open, innermost last
};

// The events of a part as a reader of its text sees them: the scanner's events without those
// of the branches that AlternateContentFilter skips. Every pass that collects text or finds
// elements reads a part through this, so none can read a branch twice.
class FirstBranchEvents {
 public:
  explicit FirstBranchEvents(std::string_view xml) : scanner_(xml) {}

  // The next event read, EndOfInput (never skipped) once the input is used up; errors as the
  // scanner's.
  Result<XmlEvent> next() {
    while (true) {
      auto event = scanner_.next();
      if (!event) return event;
      local_ = event->is_tag() ? xml_local_name(event->name) : std::string_view();
      if (event->kind == XmlEventKind::EndOfInput || !branches_.skips(event->kind, local_)) return event;
    }
  }

  // The local name of the last event's tag; empty when it was no tag.
  std::string_view local_name() const { return local_; }

 private:
  XmlScanner scanner_;
  AlternateContentFilter branches_;
  std::string_view local_;
};

}  // namespace tovalen
