// The parts of a binary workbook, separated by "|PART|" in the fuzzer's bytes (workbook.bin,
// sheet1.bin, sharedStrings.bin, styles.bin), packed into an uncompressed zip package so that
// mutations reach the records rather than the deflate stream.
#include <zip.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "sheet_data.h"
#include "xlsx_reader.h"

namespace {

constexpr std::string_view kSeparator = "|PART|";

const char* const kPartNames[] = {"xl/workbook.bin", "xl/worksheets/sheet1.bin",
                                  "xl/sharedStrings.bin", "xl/styles.bin"};

constexpr std::string_view kPackageRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
    "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.bin\"/>"
    "</Relationships>";

constexpr std::string_view kWorkbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/sharedStrings\" Target=\"sharedStrings.bin\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.bin\"/></Relationships>";

// The package as zip bytes, or empty when libzip refuses.
std::string Package(const std::vector<std::string_view>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
  std::string out;
  if (archive) {
    zip_source_keep(source);
    auto add = [&](const char* name, std::string_view bytes) {
      zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
      const zip_int64_t index = s ? zip_file_add(archive, name, s, 0) : -1;
      if (index < 0) {
        zip_source_free(s);
        return;
      }
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    };
    add("_rels/.rels", kPackageRels);
    add("xl/_rels/workbook.bin.rels", kWorkbookRels);
    for (size_t k = 0; k < parts.size() && k < std::size(kPartNames); ++k)
      add(kPartNames[k], parts[k]);
    if (zip_close(archive) == 0 && zip_source_open(source) == 0) {
      char buffer[65536];
      for (zip_int64_t n; (n = zip_source_read(source, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
      zip_source_close(source);
    } else {
      zip_discard(archive);
    }
    zip_source_free(source);
  } else if (source) {
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace acctsort::workbook;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t cut; (cut = rest.find(kSeparator)) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + kSeparator.size());
  }
  parts.push_back(rest);
  const std::string zip = Package(parts);
  if (zip.empty()) return 0;
  FileBytes bytes = FuzzInputBytes(reinterpret_cast<const uint8_t*>(zip.data()), zip.size());
  SheetData sheet("fuzz.xlsb", kMaxSheetRows);
  sheet.SetColumnCap(size % 2 ? 50 : 0);
  try {
    ReadXlsx(std::move(bytes), sheet, {});
    (void)sheet.CellView(sheet.UsedRangeRows(), sheet.UsedRangeColumns());
  } catch (const WorkbookError&) {
  }
  return 0;
}
