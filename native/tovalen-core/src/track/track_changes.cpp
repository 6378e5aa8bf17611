/*
 * Applies a patch as tracked revisions to a new copy of a .docx. apply_track_changes_at refuses in
 * a fixed order. First it checks the input's path and extension and the output against the input.
 * Then it checks the patch's values. Then it reads the input once; those bytes are hashed,
 * compared with the expected hash, and unpacked. TrackedDocument rewrites each change in
 * document.xml with consecutive revision ids. The rewritten part must scan to its end, settings
 * get tracking turned on, and write_copy keeps the copy only after check_written_copy has read it
 * back. The Audit that results is serialised by audit_to_json.
 */
#include "track/track_changes.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "inspect/input_path.h"
#include "lib/output_path.h"
#include "lib/sha256.h"
#include "lib/utf8.h"
#include "package/office_package.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"
#include "track/copy_output.h"
#include "track/revision_marks.h"
#include "track/tracked_document.h"
#include "track/word_runs.h"
#include "xml/xml_scanner.h"

namespace tovalen {
namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";
constexpr std::string_view kSettingsPart = "word/settings.xml";
// The only action_id a patch may carry. A patch without one is accepted.
constexpr std::string_view kPatchAction = "document.apply-track-changes";
// Given to the caller in the audit, which explains how to undo the apply.
constexpr std::string_view kRollback = "删除输出文件即可回到原件；原输入文件未被修改。";

// The text after the name's last ".", unless that dot is the name's first character.
bool has_docx_extension(const std::string& path) {
  // A path with no file name cannot be a .docx.
  const auto name = platform::file_name(path);
  if (!name) return false;
  const std::size_t dot = name->rfind('.');
  // A dot at position 0 makes a name like ".docx" a name with no extension, so it is refused.
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = name->substr(dot + 1);
  // The extension is lower-cased byte by byte, so "edge.DOCX" is accepted.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "docx";
}

CoreError bad_patch(std::string message) { return input_error("bad_patch", std::move(message)); }

// The checks run in this order: version, action_id, an empty list, then each change by index. Only
// the first problem is reported. For example, with op "delete" at changes[1] and an empty old at
// changes[2], the error names changes[1].
Status check_patch_values(const Patch& patch) {
  if (patch.version != 1) {
    return with_details(bad_patch("patch 的 version 必须是 1"), json{{"version", patch.version}});
  }
  if (patch.action_id && *patch.action_id != kPatchAction) {
    return with_details(bad_patch("patch 的 action_id 必须是 " + std::string(kPatchAction)),
                        json{{"action_id", *patch.action_id}});
  }
  if (patch.changes.empty()) return bad_patch("patch 的 changes 不能为空");
  for (std::size_t i = 0; i < patch.changes.size(); ++i) {
    const PatchChange& change = patch.changes[i];
    if (change.op != "replace_text") {
      return bad_patch("changes[" + std::to_string(i) + "] 只支持 op=replace_text，收到 " + change.op);
    }
    if (change.old.empty()) return bad_patch("changes[" + std::to_string(i) + "] 的 old 不能为空");
  }
  return ok_status();
}

// `index` is the change that could not get an id. Ids are never reused or wrapped, so the whole
// apply is refused.
CoreError ids_exhausted(std::size_t index) {
  return with_details(refused_error("revision_ids_exhausted",
                                    "文档里的修订编号 w:id 已用到上限 4294967295，无法再为 changes[" +
                                        std::to_string(index) + "] 分配新的修订编号；核心拒绝写入。"),
                      json{{"change_index", index}});
}

// Word then records every later edit of the copy as a revision too. An existing element, even
// one that turns tracking off, is the user's choice and stays.
void turn_on_tracking(Package& package) {
  // A document without a settings part is copied without one; no part is added.
  const std::string* settings = find_package_entry(package, kSettingsPart);
  if (settings == nullptr) return;
  std::string text = utf8::decode_lossy(*settings);
  // Any existing trackRevisions element, whatever its attributes, leaves the part untouched.
  if (text.find("<w:trackRevisions") != std::string::npos) return;
  constexpr std::string_view kEnd = "</w:settings>";
  constexpr std::string_view kWithTracking = "<w:trackRevisions/></w:settings>";
  std::string out;
  out.reserve(text.size() + kWithTracking.size());
  std::size_t pos = 0;
  // The element is inserted before each closing tag. For example, "<w:zoom/></w:settings>" becomes
  // "<w:zoom/><w:trackRevisions/></w:settings>". If there is no closing tag, the decoded text is
  // stored back unchanged.
  for (std::size_t at; (at = text.find(kEnd, pos)) != std::string::npos; pos = at + kEnd.size()) {
    out.append(text, pos, at - pos).append(kWithTracking);
  }
  out.append(text, pos);
  package_set_entry(package, kSettingsPart, std::move(out));
}

// The document part of the copy must be XML our scanner reads to the end.
Status check_document_part(std::string_view document) {
  // Every event is read until EndOfInput. The first scanner error becomes unsafe_run_rewrite, and
  // its details name the part.
  XmlScanner scanner(document);
  for (;;) {
    auto event = scanner.next();
    if (!event) {
      return with_details(refused_error("unsafe_run_rewrite",
                                        "新副本的 word/document.xml 不是完整的 XML（" + event.error().message +
                                            "）；原件的这个部件可能本身已损坏。核心拒绝写出 Word 打不开的文件。"),
                          json{{"part", kDocumentPart}});
    }
    if (event->kind == XmlEventKind::EndOfInput) return ok_status();
  }
}

// The copy as written must still hold that document part: this catches the writer, the same
// check on the part in memory (made before anything is written) catches the content.
Status check_written_copy(std::string_view written) {
  // This is the check that write_copy runs on the bytes read back from the output. If they cannot
  // be unpacked, or have no document part, that is an internal error (output_check_failed),
  // because the content itself was already checked in memory.
  auto package = read_package_bytes(written);
  if (!package) {
    return internal_error("output_check_failed", "写出的新副本读不回来：" + package.error().message);
  }
  const std::string* document = find_package_entry(*package, kDocumentPart);
  if (document == nullptr) return internal_error("output_check_failed", "写出的新副本缺少 word/document.xml");
  return check_document_part(*document);
}

}  // namespace

Result<Audit> apply_track_changes(std::string_view input, const Patch& patch, std::string_view output,
                                  const ApplyOptions& options) {
  // The clock is read once, so every revision and the audit share one time stamp.
  return apply_track_changes_at(input, patch, output, options, std::chrono::system_clock::now());
}

Result<Audit> apply_track_changes_at(std::string_view input, const Patch& patch, std::string_view output,
                                     const ApplyOptions& options, std::chrono::system_clock::time_point now) {
  // A missing input fails here as file_not_found, before anything else is looked at.
  auto resolved = resolve_input_path(input);
  if (!resolved) return std::move(resolved).error();
  if (!has_docx_extension(*resolved)) {
    return with_details(input_error("apply_format_unsupported",
                                    "apply 当前只支持 .docx —— 只有 Word 有原生 Track Changes 能承载修订痕迹。"),
                        json{{"input", platform::display_path(*resolved)}});
  }
  auto absolute_output = absolute_output_path(output);
  if (!absolute_output) return std::move(absolute_output).error();
  // This test comes before the existence test, so an output that is the input is never reported as
  // merely existing, and force cannot get past it.
  if (output_names_input(*absolute_output, *resolved)) return output_is_input_error(*absolute_output);
  // With force, an existing output goes on to write_copy, which refuses a folder there and
  // replaces a file or a link.
  if (platform::exists(*absolute_output) && !options.force) return output_exists_error(*absolute_output);
  if (!names_a_file(*absolute_output)) return output_without_file_name_error(*absolute_output);
  // The patch values are checked only after the paths, so a bad version behind a taken output is
  // reported as output_exists.
  TOVALEN_TRY(check_patch_values(patch));

  // One read: the bytes that are hashed are the bytes that are rewritten, and the file they
  // came from is the one the copy must never replace.
  std::string input_bytes;
  platform::FileIdentity input_file{};
  // read_input_file fills both the bytes and the identity of the file they came from. write_copy
  // uses that identity to refuse keeping a copy over that file.
  TOVALEN_TRY(read_input_file(*resolved, input_bytes, input_file));
  const std::string input_sha256 = sha256_hex(input_bytes);
  // The comparison is exact: the correct hash written in upper case counts as stale. It runs
  // before any change is looked at.
  if (patch.expected_input_sha256 && *patch.expected_input_sha256 != input_sha256) {
    return with_details(refused_error("stale_patch",
                                      "原文件在出 patch 之后已被改动，拒绝把陈旧 patch 写进新副本。请重新 inspect 再出 patch。"),
                        json{{"expected_input_sha256", *patch.expected_input_sha256},
                             {"actual_input_sha256", input_sha256}});
  }
  auto package = read_package_bytes(input_bytes);
  if (!package) return std::move(package).error();
  // The raw bytes are dropped once they are unpacked; from here on only the package is used.
  input_bytes = std::string();
  auto document_text = package_part_text(*package, kDocumentPart);
  if (!document_text) return std::move(document_text).error();

  Audit audit;
  audit.author = options.author;
  audit.createdAt = revision_time_stamp(now);
  const auto largest = largest_revision_id(*document_text);
  // The first free id is one past the largest: a largest w:id of 41 gives 42, and no id gives 1.
  // It is held in 64 bits, so 4294967295 + 1 does not wrap, and the loop refuses it.
  std::uint64_t next_id = largest ? std::uint64_t{*largest} + 1 : 1;

  TrackedDocument document(*document_text);
  // Change i gets the id first + i. All the changes share the author and the time stamp.
  for (std::size_t i = 0; i < patch.changes.size(); ++i, ++next_id) {
    const PatchChange& change = patch.changes[i];
    if (next_id > std::numeric_limits<std::uint32_t>::max()) return ids_exhausted(i);
    const auto id = static_cast<std::uint32_t>(next_id);
    // `i` goes into the details of any refusal that replace reports. A later change sees the text
    // left by the earlier ones.
    TOVALEN_TRY(document.replace(i, change.old, change.new_text, revision_attributes(id, options.author, audit.createdAt)));
    audit.applied.push_back(AppliedChange{i, change.op, change.old, change.new_text, change.reason, id});
  }
  // Refused on its content before any folder or file is made for the output.
  std::string rewritten = document.text();
  TOVALEN_TRY(check_document_part(rewritten));
  // The rewritten part goes into the package only after it has passed the scan; the settings are
  // changed after that.
  package_set_entry(*package, kDocumentPart, std::move(rewritten));
  turn_on_tracking(*package);

  // write_copy gets the resolved input and its identity, so the copy is never kept over the
  // input's file.
  auto output_sha256 =
      write_copy(*package, *absolute_output, {*resolved, input_file}, options.force, check_written_copy);
  if (!output_sha256) return std::move(output_sha256).error();
  // The input and output references are filled only once the copy has been kept, so a failed apply
  // returns no partial audit.
  audit.input = FileRef{platform::display_path(*resolved), input_sha256};
  audit.output = FileRef{platform::display_path(*absolute_output), *output_sha256};
  audit.rollback = std::string(kRollback);
  return audit;
}

// An absent reason is written as null. The nlohmann object keeps its keys sorted, which gives the
// ascending order that the header states.
json audit_to_json(const Audit& audit) {
  json applied = json::array();
  for (const AppliedChange& change : audit.applied) {
    applied.push_back(json{{"index", change.index},
                           {"op", change.op},
                           {"old", change.old},
                           {"new", change.new_text},
                           {"reason", change.reason ? json(*change.reason) : json(nullptr)},
                           {"revisionId", change.revisionId}});
  }
  json out{{"applied", std::move(applied)},
           {"author", audit.author},
           {"createdAt", audit.createdAt},
           {"rollback", audit.rollback}};
  write_file_ref(out, "input", audit.input);
  write_file_ref(out, "output", audit.output);
  return out;
}

}  // namespace tovalen
