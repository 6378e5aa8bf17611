// A legacy form check box of a Word paragraph (a FORMCHECKBOX field: w:fldChar holding
// w:ffData/w:checkBox). Unlike a content control's check box, whose character stands in the
// paragraph's text, it holds no character: the reader of the text is told its state here.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "xml/xml_scanner.h"

namespace tovalen {

class FormCheckBox {
 public:
  // Call for every tag event of a paragraph, in order, with its local name. When a check box
  // inside w:ffData ends, answers the character the document shows for it: "☒" when it is
  // checked (its w:checked, else its w:default), "☐" when not. bad_xml_attribute / bad_xml
  // when a state's w:val cannot be read.
  Result<std::optional<std::string_view>> see(const XmlEvent& event, std::string_view local_name);

 private:
  std::size_t form_data_ = 0;  // open w:ffData elements
  bool in_box_ = false;
  std::optional<bool> checked_;
  bool default_ = false;
};

// Where the check boxes of `xml` (a Word paragraph) stand and what the snapshot shows for
// each: the offset just past the end of each w:checkBox, in document order, those in a ruby's
// reading (w:rt) and in branches of alternate content that are not read left out, as the
// snapshot leaves them out. bad_xml / bad_xml_attribute as the snapshot's walk.
struct CheckBoxMark {
  std::size_t at = 0;
  std::string_view mark;
};
Result<std::vector<CheckBoxMark>> find_form_check_boxes(std::string_view xml);

}  // namespace tovalen
