/*
 * Splits an inflated part into its records and decodes the strings in their payloads. Pieces from
 * the zip stream arrive cut at arbitrary points, so the unfinished tail of one is kept and joined
 * to the next before parsing goes on. Format errors raised by header parsing or by the callback
 * are turned into WorkbookError there, where the record's offset is known.
 */
#include "xlsb_records.h"

#include "text_encoding.h"
#include "workbook.h"

namespace acctsort::workbook {

void XlsbFields::Units(uint32_t count, std::string& out) {
  // Dividing what is left, rather than doubling the count, keeps a huge count from overflowing the
  // check.
  if (count > Left() / 2) throw XlsbFormatError("string runs past its record");
  AppendUtf16ToUtf8(std::string_view(p_, size_t{count} * 2), false, out);
  p_ += size_t{count} * 2;
}

void XlsbFields::WideString(std::string& out) {
  Units(U32(), out);
}

void XlsbFields::NullableWideString(std::string& out) {
  const uint32_t count = U32();
  if (count != 0xFFFFFFFFu) Units(count, out);
}

namespace {

// The header at `p` (at most `size` bytes): returns its length, 0 when incomplete, and
// raises for an over-long type or size.
size_t ParseHeader(const unsigned char* p, size_t size, uint32_t& type, uint32_t& length) {
  size_t i = 0;
  type = 0;
  for (int k = 0;; ++k) {
    if (i >= size) return 0;
    const unsigned char b = p[i++];
    // Low seven bits come first: bytes 0x9C 0x01 give 28 + (1 << 7) = 156.
    type |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
    if (k == 1) throw XlsbFormatError("record type longer than two bytes");
  }
  length = 0;
  for (int k = 0;; ++k) {
    if (i >= size) return 0;
    const unsigned char b = p[i++];
    length |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
    if (k == 3) throw XlsbFormatError("record size longer than four bytes");
  }
  return i;
}

}  // namespace

void ForEachXlsbRecord(const ZipArchive& zip, const std::string& file, const std::string& part,
                       const std::function<bool(uint32_t, std::string_view)>& record,
                       const std::function<void(uint64_t)>& progress) {
  ForEachXlsbRecordAt(
      zip, file, part,
      [&](uint32_t type, std::string_view payload, uint64_t) { return record(type, payload); },
      progress);
}

void ForEachXlsbRecordAt(const ZipArchive& zip, const std::string& file, const std::string& part,
                         const std::function<bool(uint32_t, std::string_view, uint64_t)>& record,
                         const std::function<void(uint64_t)>& progress) {
  std::string pending;    // the start of a record that the last piece cut off
  uint64_t consumed = 0;  // offset of pending[0] in the part
  uint64_t done = 0;
  bool stopped = false;
  auto fail = [&](uint64_t offset, const std::string& what) {
    throw WorkbookError(file, part + ": record at offset " + std::to_string(offset) + ": " + what);
  };
  // Parses the complete records of [data, data + size); returns the bytes used.
  auto parse = [&](const char* data, size_t size) -> size_t {
    size_t at = 0;
    while (at < size && !stopped) {
      uint32_t type = 0, length = 0;
      size_t header = 0;
      try {
        header =
            ParseHeader(reinterpret_cast<const unsigned char*>(data + at), size - at, type, length);
      } catch (const XlsbFormatError& e) {
        fail(consumed + at, e.what());
      }
      // An incomplete record leaves `at` on its header, which is parsed again once more bytes are
      // there. Subtracting cannot wrap, as the header lies within the bytes left.
      if (header == 0 || length > size - at - header) break;
      try {
        // The payload points into the current piece or `pending`, so it is valid only during this
        // call.
        stopped = !record(type, std::string_view(data + at + header, length), consumed + at);
      } catch (const XlsbFormatError& e) {
        fail(consumed + at, e.what());
      }
      at += header + length;
    }
    return at;
  };
  zip.Stream(part, [&](const char* data, size_t size) {
    done += size;
    if (pending.empty()) {
      const size_t used = parse(data, size);
      // Added only after parsing, because offsets inside parse are `consumed + at`.
      consumed += used;
      pending.assign(data + used, size - used);
    } else {
      pending.append(data, size);
      const size_t used = parse(pending.data(), pending.size());
      consumed += used;
      pending.erase(0, used);
    }
    if (progress) progress(done);
    return !stopped;
  });
  // Bytes left over after an early stop are expected; otherwise they are a record cut off by the
  // end.
  if (!stopped && !pending.empty()) fail(consumed, "runs past the end of the part");
}

}  // namespace acctsort::workbook
