/*
 * Turns the tag events of a Word paragraph into the character shown for each legacy form check
 * box. find_form_check_boxes reads the paragraph through FirstBranchEvents, so branches of
 * alternate content that are not read never arrive. It drops every tag inside w:rt and hands the
 * rest to FormCheckBox::see. see counts open w:ffData elements and looks only at check boxes
 * inside one. The w:checked and w:default seen inside a box set its state, and the box's end
 * yields its mark, recorded with the offset just past that end.
 */
#include "xml/form_check_box.h"

#include "xml/alternate_content.h"
#include "xml/xml_attributes.h"

namespace tovalen {
namespace {

using Shown = std::optional<std::string_view>;

constexpr std::string_view kChecked = "☒";
constexpr std::string_view kUnchecked = "☐";

// An on/off property: present without w:val it is on; "false", "0" and "off" turn it off.
Result<bool> on_off(const XmlEvent& tag) {
  auto value = find_raw_attribute(tag, "w:val");
  if (!value) return std::move(value).error();
  if (!*value) return true;
  const std::string_view v = **value;
  return !(v == "false" || v == "0" || v == "off");
}

}  // namespace

Result<std::optional<std::string_view>> FormCheckBox::see(const XmlEvent& event, std::string_view local_name) {
  const bool opens = event.opens();
  const bool closes = event.kind == XmlEventKind::EndTag || event.kind == XmlEventKind::EmptyTag;
  // Only start and end tags move the count, so an empty <w:ffData/> opens nothing; ffData events
  // themselves never yield a mark.
  if (local_name == "ffData") {
    if (event.kind == XmlEventKind::StartTag) ++form_data_;
    if (event.kind == XmlEventKind::EndTag && form_data_ > 0) --form_data_;
    return Shown{};
  }
  if (form_data_ == 0) return Shown{};
  if (local_name == "checkBox") {
    if (opens) {
      in_box_ = true;
      // Each new box starts from no w:checked and an off default, so a previous box's state does
      // not carry over.
      checked_.reset();
      default_ = false;
    }
    // An empty <w:checkBox/> opens and closes in this one call, so it yields "☐". An end tag with
    // no box open yields nothing.
    if (!closes || !in_box_) return Shown{};
    in_box_ = false;
    // w:checked wins over w:default: w:checked w:val="0" with w:default on gives "☐", and no
    // w:checked with w:default w:val="1" gives "☒".
    return Shown{checked_.value_or(default_) ? kChecked : kUnchecked};
  }
  // Only start or empty tags inside an open box can set state; any name other than checked or
  // default is passed over.
  if (!in_box_ || !opens) return Shown{};
  if (local_name == "checked") {
    auto on = on_off(event);
    if (!on) return std::move(on).error();
    checked_ = *on;
  } else if (local_name == "default") {
    auto on = on_off(event);
    if (!on) return std::move(on).error();
    default_ = *on;
  }
  return Shown{};
}

// Each mark's view refers to one of the two file-level constants, and `at` is the end offset of
// the event that closed the box.
Result<std::vector<CheckBoxMark>> find_form_check_boxes(std::string_view xml) {
  FirstBranchEvents events(xml);
  FormCheckBox box;
  std::vector<CheckBoxMark> marks;
  std::size_t reading = 0;  // open rt elements
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    if (event->kind == XmlEventKind::EndOfInput) return marks;
    if (!event->is_tag()) continue;
    const std::string_view local = events.local_name();
    if (local == "rt") {
      if (event->kind == XmlEventKind::StartTag) ++reading;
      // The guard keeps a stray </w:rt> from wrapping the count below zero.
      if (event->kind == XmlEventKind::EndTag && reading > 0) --reading;
      continue;
    }
    if (reading > 0) continue;
    auto shown = box.see(*event, local);
    if (!shown) return std::move(shown).error();
    if (*shown) marks.push_back(CheckBoxMark{event->end, **shown});
  }
}

}  // namespace tovalen
