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

CoreError snapshot_too_large_error(std::uint64_t limit, std::uint64_t source_bytes) {
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(limit) / (1 << 20));
  std::string message = "文档解析出的文本超过 " + std::to_string(limit) + " 字节（" + mib +
                        " MiB，即文件大小的 64 倍加 128 MiB），内容远超文件本身，疑似恶意构造，已停止生成快照。";
  return with_details(input_error("snapshot_too_large", std::move(message)),
                      json{{"limitBytes", limit}, {"sourceBytes", source_bytes}});
}

}  // namespace

MemoryBudget snapshot_budget(std::uint64_t source_bytes) {
  const std::uint64_t limit = snapshot_limit(source_bytes);
  return MemoryBudget(limit, snapshot_too_large_error(limit, source_bytes));
}

Status charge_unit_record(MemoryBudget& budget, const Unit& unit) {
  return budget.charge(kUnitRecordBytes + unit.id.size() + unit.label.size() + (unit.note ? unit.note->size() : 0));
}

}  // namespace tovalen
