// A fuzz target's check of cost out of proportion: the heap's peak during one read may be at
// most three times what the table it produced holds, plus a fixed allowance; beyond that the
// target traps, and the fuzzer keeps the input. Counted through the sanitizer's allocation
// hooks, so that the readers need nothing for it.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace acctsort::workbook::fuzz {

// Signed: blocks taken before the hooks were in place are freed too.
inline std::atomic<int64_t> heap_now{0};
inline std::atomic<int64_t> heap_peak{0};

inline void CountMalloc(const volatile void*, size_t size) {
  const int64_t now = heap_now.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                      static_cast<int64_t>(size);
  int64_t peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

inline void CountFree(const volatile void* p) {
  heap_now.fetch_sub(
      static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
      std::memory_order_relaxed);
}

// Starts counting at construction; Check(table) after the read. The fixed allowance is 256 MB,
// or ACCTSORT_FUZZ_HEAP_MB megabytes.
class HeapBudget {
 public:
  static int64_t Allowance() {
    static const int64_t allowance = [] {
      const char* mb = std::getenv("ACCTSORT_FUZZ_HEAP_MB");
      return (mb ? std::atoll(mb) : 256) << 20;
    }();
    return allowance;
  }

  HeapBudget() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
    (void)installed;
    start_ = heap_now.load();
    heap_peak.store(start_);
  }

  // `table`: bytes the resulting table holds.
  void Check(size_t table) const {
    const int64_t used = heap_peak.load() - start_;
    if (used > 3 * static_cast<int64_t>(table) + Allowance()) {
      std::fprintf(stderr, "heap peak %lld bytes for a table of %zu bytes\n",
                   static_cast<long long>(used), table);
      __builtin_trap();
    }
  }

 private:
  int64_t start_ = 0;
};

}  // namespace acctsort::workbook::fuzz
