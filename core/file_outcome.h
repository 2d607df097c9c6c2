// What became of one selected file in a command, and the file names and paths the commands
// share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::core {

inline constexpr std::string_view kStateOk = "> all data added correctly";
inline constexpr std::string_view kStateError = "> access error";
// Data columns taken from a file, by the import and by the merge.
inline constexpr int32_t kMaxDataColumns = 50;

struct FileOutcome {
  bool ok = true;
  // Why the file was not read, when not ok.
  std::string reason;
  // What was read but not taken as it stood ("columns 51–60 left out"), in order.
  std::vector<std::string> notes;
  // Import: the data rows the file added, and the data rows of the table after it.
  int32_t rows_added = 0;
  int32_t rows_so_far = 0;
  // Merge: the lines written for the file.
  int64_t lines = 0;

  std::string_view State() const { return ok ? kStateOk : kStateError; }
  // The reason and the notes, joined by "; "; empty when there is nothing to say.
  std::string Details() const;
};

// The note for the columns beyond the fifty taken of a file `columns` wide; empty when it
// has no more than fifty.
std::string ColumnsLeftOutNote(int32_t columns);
inline constexpr std::string_view kHeadingDiffersNote = "heading differs from the first file's";

// The file-name part of a path: the text after the last folder separator ('/' or '\') or
// after a drive's colon ("c:in.xlsx").
std::string FileNamePart(std::string_view path);
// The path without leading and trailing blanks and control characters.
std::string_view TrimPath(std::string_view path);

}  // namespace acctsort::core
