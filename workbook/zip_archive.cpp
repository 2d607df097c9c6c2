#include "zip_archive.h"

#include <zip.h>

#include <memory>

#include "workbook.h"

namespace acctsort::workbook {

ZipArchive::ZipArchive(const char* data, size_t size, std::string file) : file_(std::move(file)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) zip_source_free(source);
  }
  if (!archive_) {
    const std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WorkbookError(file_, "not a valid zip archive (" + detail + ")");
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

int64_t ZipArchive::Locate(const std::string& name) const {
  return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
}

bool ZipArchive::Has(const std::string& name) const {
  return Locate(name) >= 0;
}

uint64_t ZipArchive::InflatedSize(const std::string& name) const {
  zip_stat_t st;
  const int64_t index = Locate(name);
  if (index < 0 || zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

uint64_t ZipArchive::CompressedSize(const std::string& name) const {
  zip_stat_t st;
  const int64_t index = Locate(name);
  if (index < 0 || zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
}

std::string ZipArchive::ReadAll(const std::string& name) const {
  std::string out;
  Stream(name, [&](const char* data, size_t size) {
    out.append(data, size);
    return true;
  });
  return out;
}

void ZipArchive::Stream(const std::string& name,
                        const std::function<bool(const char*, size_t)>& sink) const {
  const int64_t index = Locate(name);
  if (index < 0) throw WorkbookError(file_, name + ": part missing from the package");
  zip_stat_t st;
  if (zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0)
    throw WorkbookError(file_, name + ": unreadable zip entry");
  const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(
      zip_fopen_index(archive_, static_cast<uint64_t>(index), 0), zip_fclose);
  if (!entry) {
    throw WorkbookError(file_, name + ": cannot open zip entry (" +
                                   zip_error_strerror(zip_get_error(archive_)) + ")");
  }
  constexpr size_t kPiece = 1u << 20;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.get(), kPiece);
    if (n < 0) {
      throw WorkbookError(file_, name + ": damaged zip entry (" +
                                     zip_error_strerror(zip_file_get_error(entry.get())) + ")");
    }
    if (n == 0) break;
    inflated += static_cast<uint64_t>(n);
    if (inflated > kRatioFreeBytes && inflated / kMaxRatio > compressed)
      throw WorkbookError(file_, name + ": inflates out of proportion to its size (zip bomb?)");
    if (!sink(buffer.get(), static_cast<size_t>(n))) break;
  }
}

}  // namespace acctsort::workbook
