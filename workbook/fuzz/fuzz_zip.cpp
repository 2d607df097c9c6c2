// Raw bytes as a zip package: every entry must read to the same bytes, or fail with the same
// reason, as when the archive library inflates it all by itself.
#include <zip.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "workbook.h"
#include "zip_archive.h"

namespace {

using acctsort::workbook::WorkbookError;
using acctsort::workbook::ZipArchive;

// Turns a failure into text, so that a refused entry compares with Library by its reason just as a
// good one does by its bytes.
std::string Own(const ZipArchive& archive, const std::string& name) {
  try {
    return archive.ReadAll(name);
  } catch (const WorkbookError& e) {
    return "error: " + e.Reason();
  }
}

std::string Library(zip_t* archive, const std::string& name) {
  // Looked up by name, as Own does, and not by the loop's index: with repeated names both sides
  // must settle on the same entry.
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    return "error: unreadable";
  // An unknown compressed size counts as 0, so past the free bytes a quotient of 1 already breaks
  // the ratio limit.
  const zip_uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    return "error: " + name + ": cannot open zip entry (" +
           zip_error_strerror(zip_get_error(archive)) + ")";
  }
  std::string out;
  std::unique_ptr<char[]> piece = std::make_unique<char[]>(1u << 20);
  for (;;) {
    const zip_int64_t n = zip_fread(file, piece.get(), 1u << 20);
    // Replaces whatever was inflated so far: a damaged entry compares by its reason alone. The
    // message is built before zip_fclose, which frees the error it reads.
    if (n < 0) {
      out = "error: " + name + ": damaged zip entry (" +
            zip_error_strerror(zip_file_get_error(file)) + ")";
    }
    if (n <= 0) break;
    out.append(piece.get(), static_cast<size_t>(n));
    // Checked after each piece, so at most 1 MiB is inflated beyond the limit before the loop
    // stops.
    if (out.size() > ZipArchive::kRatioFreeBytes &&
        out.size() / ZipArchive::kMaxRatio > compressed) {
      out = "error: " + name + ": inflates out of proportion to its size (zip bomb?)";
      break;
    }
  }
  zip_fclose(file);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::unique_ptr<ZipArchive> own;
  try {
    own = std::make_unique<ZipArchive>(bytes, size, "fuzz.xlsx");
  } catch (const WorkbookError&) {
    // A package refused on opening has no entries to compare.
    return 0;
  }
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves `bytes` with the caller, so the buffer must outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) std::abort();  // the archive opened above
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  // At most 16 entries are compared, which bounds the time one input can take.
  for (zip_int64_t i = 0; i < entries && i < 16; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name && Own(*own, name) != Library(archive, name)) std::abort();
  }
  // Closes without writing and frees the source with it.
  zip_discard(archive);
  return 0;
}
