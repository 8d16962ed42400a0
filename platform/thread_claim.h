// State that one thread keeps for itself without thread-local storage: a
// thread-local object would be destroyed before the process's exit
// handlers run, and every thread's share of it comes off each thread's
// stack. The first thread to ask takes the claim for the process's life;
// any other goes without, and does the work the state would have saved.
#pragma once

#include <pthread.h>

#include <atomic>

namespace platform {

class ThreadClaim {
 public:
  constexpr ThreadClaim() = default;
  bool Mine() {
    const pthread_t self = ::pthread_self();
    pthread_t owner = owner_.load(std::memory_order_acquire);
    if (owner != kNone) return ::pthread_equal(owner, self) != 0;
    return owner_.compare_exchange_strong(owner, self, std::memory_order_acq_rel) ||
           ::pthread_equal(owner, self) != 0;
  }

 private:
  static constexpr pthread_t kNone = 0;  // no thread of this system has it
  std::atomic<pthread_t> owner_{kNone};
};

}  // namespace platform
