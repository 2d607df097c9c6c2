// The parts of a binary workbook (.xlsb) are streams of records: a type of one or two bytes
// and a payload size of one to four bytes, seven bits each with the high bit saying another
// byte follows, then the payload.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zip_archive.h"

namespace acctsort::workbook {

// A payload that is shorter than its record type needs, or holds an impossible value.
class XlsbFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the fields of one payload in order; every read is checked against its end.
class XlsbFields {
 public:
  explicit XlsbFields(std::string_view data) : p_(data.data()), end_(data.data() + data.size()) {}

  uint8_t U8() {
    Need(1);
    return static_cast<uint8_t>(*p_++);
  }
  uint16_t U16() { return Read<uint16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  double F64() { return Read<double>(); }
  void Skip(size_t n) {
    Need(n);
    p_ += n;
  }
  // XLWideString: a 32-bit count of UTF-16 units, then the units; appended as UTF-8.
  void WideString(std::string& out);
  // The same with 0xFFFFFFFF for "no string" (left as nothing appended).
  void NullableWideString(std::string& out);
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

 private:
  void Need(size_t n) const {
    if (static_cast<size_t>(end_ - p_) < n) throw XlsbFormatError("record too short");
  }
  template <typename T>
  T Read() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, p_, sizeof(T));  // the format is little-endian, as are our targets
    p_ += sizeof(T);
    return v;
  }
  void Units(uint32_t count, std::string& out);

  const char* p_;
  const char* end_;
};

// Calls `record(type, payload)` for every record of `part`, in order; `record` returns false
// to stop early. `progress(bytes)` is told the inflated bytes read so far. Damaged streams
// and payload errors raise WorkbookError naming the part and the record's offset.
void ForEachXlsbRecord(const ZipArchive& zip, const std::string& file, const std::string& part,
                       const std::function<bool(uint32_t type, std::string_view payload)>& record,
                       const std::function<void(uint64_t done)>& progress = {});
// The same, telling `record` where in the part each record starts.
void ForEachXlsbRecordAt(
    const ZipArchive& zip, const std::string& file, const std::string& part,
    const std::function<bool(uint32_t type, std::string_view payload, uint64_t offset)>& record,
    const std::function<void(uint64_t done)>& progress = {});

}  // namespace acctsort::workbook
