// A lock for critical sections of a few dozen instructions: one exchange to
// take it and a plain store to give it back, where a mutex costs two calls
// and two locked instructions and, when two threads meet, a sleep in the
// kernel. A thread that has waited long yields, so a holder that was
// preempted gets the processor back.
#pragma once

#include <atomic>
#include <thread>

struct SpinLock {
  std::atomic<bool> held{false};

  void lock() {
    unsigned spins = 0;
    while (held.exchange(true, std::memory_order_acquire)) {
      while (held.load(std::memory_order_relaxed)) {
        if (++spins > 100) std::this_thread::yield();
      }
    }
  }
  void unlock() { held.store(false, std::memory_order_release); }
};
