// Read-only access to the parts of a zip package held in memory, with a guard against parts
// whose inflated size is wildly out of proportion to their compressed size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace acctsort::workbook {

class ZipArchive {
 public:
  // `data` must outlive the archive. Raises WorkbookError when it is not a readable zip.
  ZipArchive(const char* data, size_t size, std::string file);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Part names compare without regard to case, as the package format wants.
  bool Has(const std::string& name) const;
  uint64_t InflatedSize(const std::string& name) const;
  uint64_t CompressedSize(const std::string& name) const;
  std::string ReadAll(const std::string& name) const;
  // The first `bytes` inflated bytes of part `name` (fewer when it is shorter), without the
  // rest: a look ahead, not checked against the CRC.
  std::string ReadStart(const std::string& name, size_t bytes) const;
  // Hands the inflated bytes to `sink` piece by piece; `sink` returns false when it has had
  // enough. The rest is inflated all the same, and a wrong CRC raises WorkbookError.
  void Stream(const std::string& name,
              const std::function<bool(const char* data, size_t size)>& sink) const;

  // Above this, a part may inflate to at most kMaxRatio times its compressed size.
  static constexpr uint64_t kRatioFreeBytes = 64u << 20;
  static constexpr uint64_t kMaxRatio = 1000;

 private:
  void RefuseDuplicates() const;
  int64_t Locate(const std::string& name) const;
  zip_file* Open(const std::string& name, int64_t index, int flags) const;
  std::optional<uint64_t> Inflate(const std::string& name, int64_t index, uint64_t compressed,
                                  uint32_t crc,
                                  const std::function<bool(const char* data, size_t size)>& sink,
                                  bool& stopped) const;

  std::string file_;
  zip* archive_ = nullptr;
};

}  // namespace acctsort::workbook
