// PowerPoint decks as an outline: one unit per slide part, the slide's text runs joined by
// single spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "inspect/snapshot_builder.h"

namespace tovalen {

// Units slide:1.. labelled "幻灯片 n" in the order of the numbers in the part names
// (ppt/slides/slide{number}.xml), parts with the same number in package order; the
// presentation's own slide list is not read. Summary {"slides"}. Errors: the package
// reader's (bad_archive, bad_encoding), bad_xml, and snapshot_too_large past the snapshot's
// budget.
Result<BuiltUnits> build_powerpoint_snapshot(const BuildInput& input);

// The number of a slide part name, or none for any other entry: the text between
// "ppt/slides/slide" and ".xml" must be an unsigned 32-bit decimal number (one leading "+"
// allowed).
std::optional<std::uint32_t> slide_part_number(std::string_view entry_name);

// The trimmed, non-empty texts of the "t" elements of a slide part (character data as
// character_data.h reads it, one branch of alternate content), joined with " ". With `budget`,
// each text is charged to it before it is added.
Result<std::string> slide_outline_text(std::string_view slide_xml, MemoryBudget* budget = nullptr);

}  // namespace tovalen
