#include "inspect/inspect_document.h"

#include "inspect/builders.h"
#include "inspect/format_registry.h"
#include "inspect/input_path.h"
#include "inspect/snapshot_budget.h"
#include "inspect/snapshot_builder.h"
#include "lib/sha256.h"
#include "platform/files.h"
#include "platform/sealed_bytes.h"
#include "platform/windows_path.h"

namespace tovalen {

namespace {

struct InspectableFormat {
  std::string extension;
  const FormatSpec* row = nullptr;
};

// The registry row of the file's name, refusing legacy, unknown and view-only formats and the
// rows whose builder refuses without reading.
Result<InspectableFormat> inspectable_format(const std::string& resolved) {
  const std::string ext = path_extension(resolved);

  if (const LegacyFormat* legacy = legacy_format_for_extension(ext)) {
    return with_details(refused_error("legacy_binary_format", std::string(legacy->reason)), json{{"extension", ext}});
  }
  const FormatSpec* row = format_for_extension(ext);
  if (row == nullptr) {
    const std::string shown = ext.empty() ? std::string("（无扩展名）") : ext;
    return with_details(
        input_error("unsupported_format", "暂不支持 ." + shown + "；用 `tovalen formats` 看当前支持的全部格式。"),
        json{{"extension", ext}});
  }
  if (!row->caps.inspect) {
    return with_details(
        input_error("format_not_inspectable",
                    std::string(row->label) + " 只能预览标注，无法解析成结构化快照喂给 AI。"),
        json{{"format", row->id}});
  }
  // Rows whose builder refuses before reading (an archive that needs an external unpacker
  // would otherwise be read whole just to be refused).
  if (auto early = refuse_before_reading(*row, resolved)) return std::move(*early);
  return InspectableFormat{ext, row};
}

// The file read whole, unless it is larger than the ceiling allows: refused by its size before a
// byte is read, or once it has grown past the ceiling while being read.
Status read_within_ceiling(const std::string& resolved, std::string& bytes, const SnapshotCeiling& ceiling) {
  platform::FileIdentity read{};
  const auto error = platform::read_whole_file(resolved, bytes, ceiling.max_source_bytes, read);
  if (!error) return ok_status();
  if (!error->is_too_large()) return map_read_error(*error, resolved);
  return source_over_ceiling_error(platform::file_size(resolved).value_or(ceiling.max_source_bytes + 1), ceiling);
}

// The same for a row whose builder hands the bytes to another process: into a sealed memory
// file, the one copy that is hashed here and parsed there.
Status read_sealed_within(const std::string& resolved, platform::SealedBytes& sealed, const SnapshotCeiling* ceiling) {
  platform::FileIdentity read{};
  const std::size_t most = ceiling != nullptr ? ceiling->max_source_bytes : SIZE_MAX - 1;
  const auto error = platform::read_sealed_file(resolved, most, read, sealed);
  if (!error) return ok_status();
  if (ceiling == nullptr || !error->is_too_large()) return map_read_error(*error, resolved);
  return source_over_ceiling_error(platform::file_size(resolved).value_or(ceiling->max_source_bytes + 1), *ceiling);
}

Result<ShadowDoc> snapshot_of(const std::string& resolved, const InspectableFormat& format, std::string_view bytes,
                              const SnapshotCeiling* ceiling, const platform::SealedBytes* sealed = nullptr) {
  const FormatSpec& row = *format.row;
  ShadowDoc doc;
  doc.format = std::string(row.id);
  doc.source.path = platform::display_path(resolved);
  doc.source.extension = format.extension;
  doc.source.bytes = bytes.size();
  doc.source.sha256 = sha256_hex(bytes);

  SnapshotBuilder builder = builder_for(row.id);
  if (builder == nullptr) {
    return internal_error("inspect_not_wired",
                          "格式 " + std::string(row.id) + " 在注册表里声明了 inspect 能力，但核心没接实现");
  }
  MemoryBudget budget = ceiling != nullptr ? snapshot_budget(bytes.size(), *ceiling) : snapshot_budget(bytes.size());
  auto built = builder(BuildInput{resolved, bytes, row, budget, sealed});
  if (!built) return std::move(built).error();

  doc.shadow.granularity = std::string(granularity_for(row.id));
  doc.shadow.sourceSha256 = doc.source.sha256;
  doc.summary = std::move(built->summary);
  doc.units = std::move(built->units);
  return doc;
}

}  // namespace

Result<ShadowDoc> inspect_document(std::string_view path, const SnapshotCeiling* ceiling) {
  auto resolved = resolve_input_path(path);
  if (!resolved) return std::move(resolved).error();
  auto format = inspectable_format(*resolved);
  if (!format) return std::move(format).error();

  if (reads_in_child(format->row->id)) {
    platform::SealedBytes sealed;
    TOVALEN_TRY(read_sealed_within(*resolved, sealed, ceiling));
    return snapshot_of(*resolved, *format, sealed.bytes(), ceiling, &sealed);
  }
  std::string bytes;
  TOVALEN_TRY(ceiling != nullptr ? read_within_ceiling(*resolved, bytes, *ceiling) : read_input_file(*resolved, bytes));
  return snapshot_of(*resolved, *format, bytes, ceiling);
}

Result<ShadowDoc> inspect_bytes(const std::string& path, std::string_view bytes) {
  auto format = inspectable_format(path);
  if (!format) return std::move(format).error();
  return snapshot_of(path, *format, bytes, nullptr);
}

json verify_result(const ShadowDoc& doc) {
  return {{"file", to_json(doc.source)}, {"format", doc.format}, {"summary", doc.summary}, {"units", doc.units.size()}};
}

}  // namespace tovalen
