// The shared-string table of a workbook, filled by one thread while the sheet reader on
// another thread already looks strings up: Get waits only for strings not yet parsed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook {

// Decodes the `_xHHHH_` escapes of the package format (UTF-16 code units, pairs joined).
void AppendUnescaped(std::string_view text, std::string& out);

class SharedStrings {
 public:
  SharedStrings();
  ~SharedStrings();

  // Producer side.
  void Add(std::string_view text);
  void Finish(std::exception_ptr error = nullptr);
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Consumer side, any number of threads, each with its own `seen` (start at 0). Raises
  // WorkbookError(file) for an index past the end, or the producer's error.
  std::string_view Get(uint32_t index, const std::string& file, uint32_t& seen);
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Waits for the producer; raises its error, if any.
  void Wait();

 private:
  static constexpr uint32_t kChunkBits = 16;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kMaxChunks = 1u << 15;
  static constexpr size_t kBlockSize = 1u << 20;

  // Each string is a pointer to its length (7 bits a byte, low first) and its bytes: eight
  // bytes a string beside its text, none for an empty one's.
  const char*& Slot(uint32_t index) {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
  }
  static std::string_view Text(const char* at);
  void Publish();

  // Fixed table of chunk pointers, so readers never see it move.
  std::unique_ptr<std::unique_ptr<const char*[]>[]> chunks_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* block_free_ = nullptr;
  size_t block_left_ = 0;
  uint32_t count_ = 0;  // producer's own count

  std::atomic<uint32_t> published_{0};
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::exception_ptr error_;
};

}  // namespace acctsort::workbook
