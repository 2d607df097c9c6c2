/*
 * Builds the note and detail texts of a file's outcome and takes paths apart as plain text,
 * without touching the file system.
 */
#include "file_outcome.h"

namespace acctsort::core {

std::string FileOutcome::Details() const {
  std::string text = reason;
  for (const std::string& note : notes) {
    if (!text.empty()) text += "; ";
    text += note;
  }
  return text;
}

std::string ColumnsLeftOutNote(int32_t columns) {
  if (columns <= kMaxDataColumns) return {};
  const std::string first = std::to_string(kMaxDataColumns + 1);
  // Exactly one column over, 51, gets the singular instead of a range "51–51".
  if (columns == kMaxDataColumns + 1) return "column " + first + " left out";
  return "columns " + first + "\u2013" + std::to_string(columns) + " left out";
}

std::string FileNamePart(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Looked at only when no separator was found, so "c:\in.xlsx" is cut at its backslash instead.
  if (cut == std::string_view::npos && path.size() >= 2 && letter(path[0]) && path[1] == ':')
    cut = 1;
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string_view TrimPath(std::string_view path) {
  // Unsigned, so that UTF-8 bytes from 128 up don't count as negative and get trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!path.empty() && blank(path.front())) path.remove_prefix(1);
  while (!path.empty() && blank(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace acctsort::core
