#include "inspect/snapshot_budget.h"

#include <cstdio>
#include <limits>
#include <string>

namespace tovalen {
namespace {

std::uint64_t snapshot_limit(std::uint64_t source_bytes) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (source_bytes > (kMax - kSnapshotAllowanceBytes) / kSnapshotBytesPerSourceByte) return kMax;
  return source_bytes * kSnapshotBytesPerSourceByte + kSnapshotAllowanceBytes;
}

std::string mib_text(std::uint64_t bytes) {
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(bytes) / (1 << 20));
  return mib;
}

CoreError ceiling_error(std::string message, std::uint64_t limit, std::uint64_t source_bytes) {
  return with_details(input_error("snapshot_too_large", std::move(message)),
                      json{{"limitBytes", limit}, {"sourceBytes", source_bytes}});
}

CoreError snapshot_too_large_error(std::uint64_t limit, std::uint64_t source_bytes) {
  return ceiling_error("文档解析出的文本超过 " + std::to_string(limit) + " 字节（" + mib_text(limit) +
                           " MiB，即文件大小的 64 倍加 128 MiB），内容远超文件本身，疑似恶意构造，已停止生成快照。",
                       limit, source_bytes);
}

}  // namespace

MemoryBudget snapshot_budget(std::uint64_t source_bytes) {
  const std::uint64_t limit = snapshot_limit(source_bytes);
  return MemoryBudget(limit, snapshot_too_large_error(limit, source_bytes));
}

MemoryBudget snapshot_budget(std::uint64_t source_bytes, const SnapshotCeiling& ceiling) {
  const std::uint64_t own = snapshot_limit(source_bytes);
  if (own <= ceiling.max_snapshot_bytes) return MemoryBudget(own, snapshot_too_large_error(own, source_bytes));
  const std::uint64_t limit = ceiling.max_snapshot_bytes;
  return MemoryBudget(limit, ceiling_error("文档解析出的文本超过 " + std::to_string(limit) + " 字节（" + mib_text(limit) +
                                               " MiB，窗口内快照的上限），已停止生成快照；完整快照请用命令行 tovalen inspect。",
                                           limit, source_bytes));
}

CoreError source_over_ceiling_error(std::uint64_t source_bytes, const SnapshotCeiling& ceiling) {
  return ceiling_error("文件有 " + std::to_string(source_bytes) + " 字节，超过窗口内快照的文件上限 " +
                           std::to_string(ceiling.max_source_bytes) + " 字节（" + mib_text(ceiling.max_source_bytes) +
                           " MiB），未生成快照；完整快照请用命令行 tovalen inspect。",
                       ceiling.max_source_bytes, source_bytes);
}

Status charge_unit_record(MemoryBudget& budget, const Unit& unit) {
  return budget.charge(kUnitRecordBytes + unit.id.size() + unit.label.size() + (unit.note ? unit.note->size() : 0));
}

}  // namespace tovalen
