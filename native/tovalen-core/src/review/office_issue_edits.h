// Accepted review issues applied to a Word, Excel or PowerPoint package held in memory: one
// text node of a paragraph or a slide, or one worksheet cell, is rewritten per issue, and only
// the changed part texts are replaced in the entry list. Nothing is written to disk here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "inspect/shadow_doc.h"
#include "lib/result.h"
#include "package/office_package.h"
#include "review/review_records.h"

namespace tovalen {

// The number n >= 1 of a unit id "{kind}:{n}" (one leading "+" allowed), or ai_location_invalid
// "位置 ID 无效：{}".
Result<std::uint64_t> parse_unit_index(std::string_view unit_id, std::string_view kind);

// Applies `edits` (sorted by unit id, later spans of a unit first) to `package`, which holds
// the bytes `snapshot` was inspected from; the snapshot's format chooses the edit and its unit
// texts place Excel spans in their cells. Units keep the snapshot's numbering throughout, so an
// edit that empties a paragraph never moves a later issue onto another paragraph; a sheet is
// the part its workbook relationship names, as the snapshot read it. The first failing issue
// ends the call; the package may then hold some edits and must be dropped. Every rewritten part
// is then checked: one holding a character XML 1.0 does not allow, literally or as a
// character reference, is generated_file_invalid (internal).
Status apply_issue_edits(Package& package, const ShadowDoc& snapshot, const std::vector<Issue>& edits);

}  // namespace tovalen
