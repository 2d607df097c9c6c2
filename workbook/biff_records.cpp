/*
 * Walks a BIFF stream record by record and reads values that may be split over several records.
 * BiffRecords yields views into the stream, so the stream must outlive both the records and any
 * ContinuedReader using them. A caller passes a record to Start, hands each CONTINUE record to Add
 * in stream order, and then reads; the position only moves forward until the next Start. Reading
 * past the last piece raises WorkbookError with the first record's offset.
 */
#include "biff_records.h"

#include "binary_read.h"
#include "text_encoding.h"
#include "workbook.h"

namespace acctsort::workbook {

BiffRecords::BiffRecords(std::string_view stream, const std::string& file, size_t start)
    : stream_(stream), file_(file), pos_(start) {}

bool BiffRecords::Next(BiffRecord& record) {
  if (pos_ >= stream_.size()) return false;
  record.offset = pos_;
  if (stream_.size() - pos_ < 4)
    Fail("record at offset " + std::to_string(pos_) + " runs past the stream");
  const char* p = stream_.data() + pos_;
  record.type = workbook::U16(p);
  const size_t length = workbook::U16(p + 2);
  // Compares with the bytes that remain after the 4-byte header, so the body view below cannot
  // reach past the stream.
  if (stream_.size() - pos_ - 4 < length)
    Fail("record at offset " + std::to_string(pos_) + " runs past the stream");
  record.body = stream_.substr(pos_ + 4, length);
  pos_ += 4 + length;
  return true;
}

bool BiffRecords::NextIsContinue() const {
  return stream_.size() - pos_ >= 4 && pos_ < stream_.size() &&
         workbook::U16(stream_.data() + pos_) == kContinueRecord;
}

void BiffRecords::Fail(const BiffRecord& record, const std::string& what) const {
  Fail("record at offset " + std::to_string(record.offset) + ": " + what);
}

void BiffRecords::Fail(const std::string& what) const {
  throw WorkbookError(file_, "damaged .xls file: " + what);
}

void ContinuedReader::Start(const BiffRecord& first) {
  first_ = first;
  segments_.clear();
  segment_ = at_ = 0;
  // A body's length comes from a 16-bit field, so it fits the piece's 16-bit size.
  segments_.push_back({first.body.data(), static_cast<uint16_t>(first.body.size())});
}

void ContinuedReader::Add(const BiffRecord& next) {
  if (next.body.empty()) return;
  segments_.push_back({next.body.data(), static_cast<uint16_t>(next.body.size())});
}

void ContinuedReader::RunsPast() const {
  records_.Fail(first_, "its data run past the record");
}

// At the end of all pieces the position stays on the last one, so a failed call leaves it valid.
bool ContinuedReader::Available() {
  while (segment_ < segments_.size() && at_ >= Body(segment_).size()) {
    if (segment_ + 1 == segments_.size()) return false;
    ++segment_;
    at_ = 0;
  }
  return segment_ < segments_.size();
}

bool ContinuedReader::AtEnd() const {
  for (size_t s = segment_; s < segments_.size(); ++s)
    if ((s == segment_ ? at_ : 0) < Body(s).size()) return false;
  return true;
}

uint8_t ContinuedReader::U8() {
  if (!Available()) RunsPast();
  return static_cast<uint8_t>(Body(segment_)[at_++]);
}

uint16_t ContinuedReader::U16() {
  // The low byte is read in its own statement because the operands of | have no fixed order of
  // evaluation, and each U8 moves the position.
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t ContinuedReader::U32() {
  const uint32_t low = U16();
  return low | static_cast<uint32_t>(U16()) << 16;
}

// Crosses record borders without expecting a flags byte, unlike Characters.
void ContinuedReader::Skip(uint64_t bytes) {
  while (bytes > 0) {
    if (!Available()) RunsPast();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, Body(segment_).size() - at_));
    at_ += n;
    bytes -= n;
  }
}

void ContinuedReader::Characters(uint32_t count, bool wide, std::string& out) {
  while (count > 0) {
    // Available() would step over the border without reading the flags byte, so the move is made
    // here. The loop then starts again, as the new record may hold nothing after that byte.
    if (at_ >= Body(segment_).size()) {
      // The characters go on in the next CONTINUE record, behind a new flags byte.
      if (segment_ + 1 >= segments_.size()) RunsPast();
      ++segment_;
      at_ = 0;
      wide = U8() & 1;
      continue;
    }
    const std::string_view body = Body(segment_);
    const size_t width = wide ? 2 : 1;
    const size_t n = std::min<size_t>(count, (body.size() - at_) / width);
    // With 5 wide characters due and 7 bytes left, 3 characters are taken, the odd byte is passed
    // over, and the other 2 come from the next record.
    if (n == 0) {  // half a character at the end of a record
      at_ = body.size();
      continue;
    }
    if (wide)
      AppendUtf16ToUtf8(body.substr(at_, 2 * n), false, out);
    else
      AppendLatin1(body.data() + at_, n, out);
    at_ += n * width;
    count -= static_cast<uint32_t>(n);
  }
}

// The run count and phonetic size stand before the characters, but their data follow them. Two
// runs and 10 phonetic bytes make 2 * 4 + 10 = 18 bytes to skip, which leaves the reader at the
// next string.
void ContinuedReader::Utf16String(int count_bytes, std::string& out) {
  const uint32_t count = count_bytes == 2 ? U16() : U8();
  const uint8_t flags = U8();
  const uint32_t runs = flags & 0x08 ? U16() : 0;
  const uint32_t phonetic = flags & 0x04 ? U32() : 0;
  Characters(count, flags & 1, out);
  Skip(uint64_t{runs} * 4 + phonetic);
}

// A Latin-1 byte equals its code point, so 0xE9 is U+00E9 and becomes the two bytes C3 A9.
void AppendLatin1(const char* bytes, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      AppendUtf8(c, out);
  }
}

}  // namespace acctsort::workbook
