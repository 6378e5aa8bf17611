/*
 * Each thread keeps one flag pointer; a CancelScope saves the pointer it replaces and puts it back
 * when destroyed, so scopes nest.
 */
#include "lib/cancellation.h"

namespace tovalen {
namespace {

thread_local const std::atomic<bool>* t_cancelled = nullptr;

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>& cancelled) : outer_(t_cancelled) { t_cancelled = &cancelled; }

CancelScope::~CancelScope() { t_cancelled = outer_; }

// Null, outside any scope, reads as not cancelled.
bool cancel_requested() { return t_cancelled != nullptr && t_cancelled->load(std::memory_order_relaxed); }

CoreError cancelled_error() { return internal_error("cancelled", "不再需要这次检查，已放弃"); }

}  // namespace tovalen
