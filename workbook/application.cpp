// The in-process stand-in for the spreadsheet application: picks the reader by the file's
// content, checks that the content matches the file's name, and keeps the first worksheet.
#include <algorithm>
#include <cctype>

#include "csv_reader.h"
#include "file_access.h"
#include "sheet_data.h"
#include "workbook.h"
#include "xls_reader.h"
#include "xlsx_reader.h"

namespace acctsort::workbook {

// The base class is built before the members, so what() gets its "file: reason" text while both
// strings still hold their contents; only then are they moved into the fields.
WorkbookError::WorkbookError(std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

// Columns count from 1, so this reads cells 1 to `columns`; a count of zero or less gives a row
// built from no cells.
CellRow Worksheet::TakeRow(int32_t row, int32_t columns) {
  std::vector<std::string> texts;
  for (int32_t c = 1; c <= columns; ++c) texts.push_back(CellValue(row, c));
  // The views are taken only after the last push_back: growing `texts` moves its strings, and
  // views taken earlier could dangle.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return CellRow(views);
}

// Shifts the row right: with 2 leading cells, "a", "b" becomes "", "", "a", "b". A row that counts
// as empty comes back without the padding.
CellRow Worksheet::TakeRow(int32_t row, int32_t columns, uint32_t leading_empty_cells) {
  const CellRow plain = TakeRow(row, columns);
  if (plain.Empty() || leading_empty_cells == 0) return plain;
  std::vector<std::string_view> views(leading_empty_cells + plain.Size());
  for (uint32_t c = 0; c < plain.Size(); ++c) views[leading_empty_cells + c] = plain.Cell(c);
  return CellRow(views);
}

namespace {

enum class Content { kZip, kOle, kBiff, kText };

// Looks at no more than the first 8 bytes, except for the BIFF test, which gets the whole buffer.
// kText means only that no workbook header was recognised.
Content ContentOf(const FileBytes& bytes) {
  const std::string_view head(bytes.data.get(), std::min<size_t>(bytes.size, 8));
  if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) return Content::kZip;
  if (head == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") return Content::kOle;
  if (LooksLikeBiffStream({bytes.data.get(), bytes.size})) return Content::kBiff;
  return Content::kText;
}

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: in "v1.2/book" the dot is at 2 and the
  // slash at 4, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

class InProcessApplication final : public Application {
 public:
  void Open(const std::string& path) override {
    // The old sheet goes first and the new one is stored only after its reader returns, so an Open
    // that throws leaves no workbook open.
    Close();
    const std::string ext = LowerExtension(path);
    // The prefix also admits names such as .xlsx and .xlsm. The name only separates workbooks from
    // CSV; the content picks the reader, so a zip named .xls goes to ReadXlsx.
    const bool workbook_name = ext.starts_with(".xls");
    if (!workbook_name && ext != ".csv")
      throw WorkbookError(path, "not a workbook or CSV file (unknown file name extension)");
    auto sheet = std::make_unique<SheetData>(path, workbook_name ? kMaxSheetRows : kMaxCsvRows);
    // The cap has to be on the sheet before a reader fills it. A later SetColumnCap therefore
    // takes effect at the next Open.
    sheet->SetColumnCap(column_cap_);
    FileBytes bytes = ReadWholeFile(path);
    if (bytes.size == 0) throw WorkbookError(path, "the file is empty");
    if (progress_) progress_(0, bytes.size);
    const Content content = ContentOf(bytes);
    if (!workbook_name) {
      if (content != Content::kText)
        throw WorkbookError(path, "named .csv but holds a workbook, not text");
      ReadCsv(std::move(bytes), *sheet, progress_);
    } else if (content == Content::kZip) {
      ReadXlsx(std::move(bytes), *sheet, progress_);
    } else if (content == Content::kOle || content == Content::kBiff) {
      ReadXls(std::move(bytes), *sheet);
    } else {
      throw WorkbookError(path,
                          "named " + ext + " but is not a workbook (no zip, OLE or BIFF header)");
    }
    sheet_ = std::move(sheet);
  }

  Worksheet& Worksheets(int32_t index) override {
    if (!sheet_) throw WorkbookError("", "no workbook is open");
    if (index != 1)
      throw WorkbookError(sheet_->File(), "worksheet " + std::to_string(index) + " not available");
    return *sheet_;
  }

  void Close() override { sheet_.reset(); }
  void SetProgress(ReadProgress progress) override { progress_ = std::move(progress); }
  void SetColumnCap(int32_t columns) override {
    column_cap_ = static_cast<uint32_t>(std::max(columns, 0));
  }

 private:
  std::unique_ptr<SheetData> sheet_;
  ReadProgress progress_;
  uint32_t column_cap_ = 0;
};

}  // namespace

// The identifier is compared without case, but the error quotes it as the caller wrote it.
std::unique_ptr<Application> CreateApplication(std::string_view prog_id) {
  std::string id(prog_id);
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (id != "excel.application")
    throw WorkbookError(std::string(prog_id), "unknown application identifier");
  return std::make_unique<InProcessApplication>();
}

}  // namespace acctsort::workbook
