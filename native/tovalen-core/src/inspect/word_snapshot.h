// Word documents as one unit per non-empty paragraph of word/document.xml.
#pragma once

#include "inspect/snapshot_builder.h"

namespace tovalen {

// Units paragraph:1.. labelled "段落 n", each the joined text of one outermost paragraph's
// text runs (inserted text kept, deleted text left out), trimmed; empty paragraphs take no
// number. Summary "paragraphs", "tables", "images", "trackedInsertions", "trackedDeletions".
// Errors: the package reader's (bad_archive, missing_ooxml_part, bad_encoding), bad_xml, and
// snapshot_too_large once the paragraph texts and units pass the snapshot's budget.
Result<BuiltUnits> build_word_snapshot(const BuildInput& input);

}  // namespace tovalen
