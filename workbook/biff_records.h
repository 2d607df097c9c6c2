// The record layer of a BIFF stream: records of a 2-byte type and a 2-byte length, and the
// CONTINUE records that carry on a long record. Strings of BIFF8 are UTF-16 or, "compressed",
// one byte per character (the low byte); when a string's characters go on in a CONTINUE
// record, that record starts with a new flags byte that may switch between the two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook {

inline constexpr uint16_t kContinueRecord = 0x003C;

struct BiffRecord {
  uint16_t type = 0;
  size_t offset = 0;  // of the record's header in the stream
  std::string_view body;
};

class BiffRecords {
 public:
  BiffRecords(std::string_view stream, const std::string& file, size_t start = 0);

  // The next record; false at the end of the stream. Raises WorkbookError for a record
  // that runs past the stream.
  bool Next(BiffRecord& record);
  // Whether the next record is a CONTINUE record (without moving).
  bool NextIsContinue() const;
  size_t Position() const { return pos_; }
  size_t Size() const { return stream_.size(); }
  const std::string& File() const { return file_; }

  [[noreturn]] void Fail(const BiffRecord& record, const std::string& what) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  std::string_view stream_;
  const std::string& file_;
  size_t pos_;
};

// A record body and the bodies of the CONTINUE records after it, read as one.
class ContinuedReader {
 public:
  explicit ContinuedReader(const BiffRecords& records) : records_(records) {}

  void Start(const BiffRecord& first);
  // `next` comes from the same stream. An empty one adds nothing: the flags byte at the start
  // of a record a string goes on in is that of the next record with bytes.
  void Add(const BiffRecord& next);
  bool AtEnd() const;
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  void Skip(uint64_t bytes);
  // A string whose character count (`count_bytes` wide: 1 or 2) and flags byte come first;
  // rich-text runs and phonetic blocks are skipped. Appends UTF-8 to `out`.
  void Utf16String(int count_bytes, std::string& out);
  // `count` characters after the flags byte, as in a string of BIFF8.
  void Characters(uint32_t count, bool wide, std::string& out);

 private:
  [[noreturn]] void RunsPast() const;
  // Moves to the next segment when this one is used up; false at the end of all.
  bool Available();

  struct Piece {
    const char* data;
    uint16_t size;
  };
  std::string_view Body(size_t segment) const {
    return {segments_[segment].data, segments_[segment].size};
  }

  const BiffRecords& records_;
  BiffRecord first_;
  std::vector<Piece> segments_;  // the bodies only: a record may have millions of CONTINUEs
  size_t segment_ = 0;
  size_t at_ = 0;  // within segments_[segment_].body
};

// Appends Latin-1 bytes as UTF-8.
void AppendLatin1(const char* bytes, size_t count, std::string& out);

}  // namespace acctsort::workbook
