// CSV: encoding by byte-order mark (UTF-8, UTF-16 LE/BE), else UTF-8 when valid, else UTF-8
// with the bytes that are not as Windows-1252 (a note counts them), or Windows-1252 throughout
// when no UTF-8 sequence is found. Delimiter: the most frequent of ';' ',' TAB outside quotes in
// the first non-empty record (ties in that order; none: one column). RFC 4180 quoting: a field that
// starts with '"' runs to the closing quote, across line ends, and "" in it is one quote; a
// quote anywhere else is a plain character. Records end at CR LF, LF or CR. Texts are kept
// exactly as in the file: no trimming, no number conversion.
#pragma once

#include <optional>
#include <string_view>

#include "file_access.h"
#include "sheet_data.h"
#include "workbook.h"

namespace acctsort::workbook {

// Returns the delimiter, or '\0' when the record has none of them.
char DetectCsvDelimiter(std::string_view text);

// Reads UTF-8 text (no byte-order mark) into `sheet`; large texts are split across threads.
// With `require_utf8`, stores nothing and returns false when the text is not valid UTF-8.
// With `discard_parsed`, the text's memory is handed back as its rows are stored (the text
// then reads as zeros): for a buffer of the caller's own that is not read again.
// `delimiter`, when given, is used instead of the detected one.
bool ParseCsvText(std::string_view text, SheetData& sheet, const ReadProgress& progress,
                  bool require_utf8 = false, bool discard_parsed = false,
                  std::optional<char> delimiter = std::nullopt);

// A first line "sep=;" (or "sep=," or "sep=" TAB), as a spreadsheet application writes, names
// the delimiter and is no data: it is cut from `text` and its delimiter returned. A Ctrl-Z that
// ends the text after a line end (an old end-of-file mark) is cut too.
std::optional<char> StripCsvMarks(std::string_view& text);

// Decodes the file's bytes and parses them. Raises WorkbookError for an empty file. Fields
// after a sheet's 16,384 columns are left out, with a note on the sheet.
void ReadCsv(FileBytes bytes, SheetData& sheet, const ReadProgress& progress);

}  // namespace acctsort::workbook
