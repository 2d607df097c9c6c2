/*
 * Stores the workbook's shared strings while other threads already read them. One writer calls Add
 * for each string and Finish at the end; readers call Get, which waits until the wanted index is
 * published, or Wait for the whole table. Strings lie in large blocks as a length followed by the
 * bytes, and chunks of pointers index them. Neither blocks nor chunks move once allocated, so
 * published strings are read without the lock.
 */
#include "shared_strings.h"

#include <cstring>

#include "text_encoding.h"
#include "workbook.h"

namespace acctsort::workbook {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "_xHHHH_" at text[i], or -1.
int32_t EscapeAt(std::string_view text, size_t i) {
  // Seven characters are needed, so an index at or near the end of the text is simply no escape.
  if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
  int32_t unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int h = HexValue(text[k]);
    if (h < 0) return -1;
    unit = unit << 4 | h;
  }
  return unit;
}

}  // namespace

// Copies the text between escapes in runs: a_x0041_b becomes aAb. Output is not scanned again, so
// _x005F_x0041_ gives the literal _x0041_.
void AppendUnescaped(std::string_view text, std::string& out) {
  size_t done = 0;
  size_t i = text.find("_x");
  while (i != std::string_view::npos) {
    int32_t unit = EscapeAt(text, i);
    if (unit < 0) {
      // Moves on by one only, as a real escape may start inside the failed one: _x_x0041_ gives
      // _xA. `done` stays put, so the skipped text is still copied.
      i = text.find("_x", i + 1);
      continue;
    }
    out.append(text.data() + done, i - done);
    size_t next = i + 7;
    uint32_t cp = static_cast<uint32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int32_t low = EscapeAt(text, next);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // _xD83D__xDE00_ joins to 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
             (static_cast<uint32_t>(low) - 0xDC00);
        next += 7;
      } else {
        // Only the lone high half is consumed; an escape after it is read on its own.
        cp = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
    done = i = next;
    i = text.find("_x", i);
  }
  out.append(text.data() + done, text.size() - done);
}

// The chunk table gets its full size at once: growing it would move it under readers that hold no
// lock.
SharedStrings::SharedStrings()
    : chunks_(std::make_unique<std::unique_ptr<const char*[]>[]>(kMaxChunks)) {}

SharedStrings::~SharedStrings() = default;

void SharedStrings::Add(std::string_view text) {
  if ((count_ >> kChunkBits) >= kMaxChunks) throw std::length_error("too many shared strings");
  if ((count_ & (kChunkSize - 1)) == 0)
    chunks_[count_ >> kChunkBits] = std::make_unique_for_overwrite<const char*[]>(kChunkSize);
  static constexpr char kEmpty[1] = {0};
  if (text.empty()) {
    Slot(count_) = kEmpty;
  } else {
    // A 64-bit length takes at most 10 bytes at 7 bits each. A string too long for a normal block
    // gets one of its own size.
    const size_t need = text.size() + 10;
    if (need > block_left_) {
      const size_t size = std::max(kBlockSize, need);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      block_free_ = blocks_.back().get();
      block_left_ = size;
    }
    Slot(count_) = block_free_;
    char* out = block_free_;
    uint64_t n = text.size();
    // Low 7 bits first, with the high bit set while more follow: 300 is stored as AC 02.
    for (; n >= 0x80; n >>= 7) *out++ = static_cast<char>((n & 0x7F) | 0x80);
    *out++ = static_cast<char>(n);
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    block_left_ -= static_cast<size_t>(out - block_free_);
    block_free_ = out;
  }
  ++count_;
  // Publishing in batches of 1,024 saves a lock and a wake-up per string; Finish publishes the
  // remainder.
  if ((count_ & 1023) == 0) Publish();
}

std::string_view SharedStrings::Text(const char* at) {
  uint64_t size = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    size |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) break;
  }
  return {at, size};
}

void SharedStrings::Publish() {
  {
    // Storing under the mutex keeps a reader from missing the wake-up between testing the count
    // and going to sleep.
    std::lock_guard lock(mutex_);
    published_.store(count_, std::memory_order_release);
  }
  changed_.notify_all();
}

// Must follow the last Add, even after a failure, or readers waiting for an unpublished index
// never wake.
void SharedStrings::Finish(std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    published_.store(count_, std::memory_order_release);
    done_ = true;
    error_ = error;
  }
  changed_.notify_all();
}

std::string_view SharedStrings::Get(uint32_t index, const std::string& file, uint32_t& seen) {
  // `seen` is the caller's own copy of the published count, which spares the atomic load. It must
  // start at 0 and belong to this table.
  if (index < seen) return Text(Slot(index));
  seen = published_.load(std::memory_order_acquire);
  if (index >= seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ || published_.load() > index; });
    seen = published_.load(std::memory_order_acquire);
    if (index >= seen) {
      // The writer's error surfaces only for an index it never published; earlier strings are
      // still returned.
      if (error_) std::rethrow_exception(error_);
      throw WorkbookError(file, "shared string " + std::to_string(index) + " does not exist");
    }
  }
  return Text(Slot(index));
}

void SharedStrings::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_; });
  // Unlike Get, this reports the error whatever was published before it.
  if (error_) std::rethrow_exception(error_);
}

}  // namespace acctsort::workbook
