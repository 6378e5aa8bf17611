// PDF files as one unit per page holding the page's text; pages without a text layer are
// marked as needing OCR.
#pragma once

#include <string_view>

#include "inspect/snapshot_builder.h"
#include "pdf/pdf_reader.h"

namespace tovalen {

inline constexpr std::string_view kNoTextLayerNote = "此页没有文本层（多半是扫描件）；要喂给 AI 需要先做 OCR。";

// Parses the bytes already read and hashed (never the path again, so the snapshot cannot
// describe a file other than the one hashed). Fails with input / bad_pdf when the reader
// cannot load them (a password-locked file included) or finds no page in them; a page the
// reader cannot read gives an
// empty text and the OCR note instead of an error. With `budget`, each page's text and unit
// are charged to it, and the pages stop with the budget's error once it is spent.
Result<BuiltUnits> build_pdf_units(const PdfReader& reader, std::string_view bytes, MemoryBudget* budget = nullptr);

// The units of the parser library's reading, done in a limited child process
// (child_pdf_reader.h); internal / pdf_reader_unavailable without the reader program or the
// library.
Result<BuiltUnits> build_pdf_snapshot(const BuildInput& input);

}  // namespace tovalen
