// Delimited-text export of a cell table: one line per row, every column, CR LF after every
// line. A cell holding a control character, a space, a double quote or the delimiter is
// quoted with its quotes doubled; with a single column an empty cell is written as "" so
// that the line is not lost. A table without rows or columns gives an empty file.
#pragma once

#include <cstdio>
#include <string>

#include "cell_table.h"

namespace acctsort {

// Writes to an open stream; throws std::runtime_error when a write fails.
void WriteTableCsv(const CellTable& table, char delimiter, std::FILE* out);
// Creates or replaces the file; throws std::runtime_error when it cannot be created or written.
void SaveTableToCsvFile(const CellTable& table, const std::string& path, char delimiter);

}  // namespace acctsort
