#include "inspect/builders.h"

#include "archive/archive_listing.h"
#include "inspect/archive_snapshot.h"
#include "inspect/excel_snapshot.h"
#include "inspect/powerpoint_snapshot.h"
#include "inspect/text_snapshot.h"
#include "inspect/word_snapshot.h"
#include "pdf/pdf_snapshot.h"

namespace tovalen {

SnapshotBuilder builder_for(std::string_view format_id) {
  if (format_id == "text" || format_id == "html") return &build_text_snapshot;
  if (format_id == "pdf") return &build_pdf_snapshot;
  if (format_id == "docx") return &build_word_snapshot;
  if (format_id == "xlsx") return &build_excel_snapshot;
  if (format_id == "pptx-outline") return &build_powerpoint_snapshot;
  if (format_id == "archive" || format_id == "archive-external") return &build_archive_snapshot;
  return nullptr;
}

bool reads_in_child(std::string_view format_id) { return format_id == "pdf"; }

std::optional<CoreError> refuse_before_reading(const FormatSpec& row, const std::string&) {
  // The archive builder refuses these rows without looking at the bytes, so a multi-gigabyte
  // .iso is not read and hashed just to be refused.
  if (row.caps.extract == ExtractSupport::External7z) return extract_backend_missing_error(row);
  return std::nullopt;
}

}  // namespace tovalen
