// Bytes a computation may add to memory, charged as it goes, so that work whose output grows
// far beyond its input stops near the limit instead of after the memory is spent. The owner
// chooses the limit and the error a charge past it returns; lower layers (the XML passes)
// charge what they keep and hand that error back without knowing what it means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/cancellation.h"
#include "lib/result.h"

namespace tovalen {

class MemoryBudget {
 public:
  MemoryBudget(std::uint64_t limit, CoreError refusal) : limit_(limit), refusal_(std::move(refusal)) {}

  // Fails with the owner's error, charging nothing, when the bytes do not fit what is left, and
  // with cancelled_error() once the work has been given up (lib/cancellation.h): every loop that
  // charges as it goes stops there.
  Status charge(std::uint64_t bytes) {
    if (cancel_requested()) return cancelled_error();
    if (bytes > limit_ - used_) return refusal_;
    used_ += bytes;
    return ok_status();
  }

  // A text kept in a list: its bytes and the string that holds them.
  Status charge_text(std::string_view text) { return charge(text.size() + sizeof(std::string)); }

  std::uint64_t limit() const { return limit_; }
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  CoreError refusal_;
};

}  // namespace tovalen
