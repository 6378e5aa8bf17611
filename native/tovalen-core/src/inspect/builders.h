// The builder of each inspectable format row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "inspect/snapshot_builder.h"

namespace tovalen {

// The builder for a row id, or null when the row has none in this build.
SnapshotBuilder builder_for(std::string_view format_id);

// Whether the row's builder hands the bytes to a program of its own (the PDF reader): they are
// then read into a sealed memory file that both processes map, never copied for the other one.
bool reads_in_child(std::string_view format_id);

// An error a row's builder gives without needing the file's bytes, checked before reading.
std::optional<CoreError> refuse_before_reading(const FormatSpec& row, const std::string& path);

}  // namespace tovalen
