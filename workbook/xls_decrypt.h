// Workbook streams of .xls files encrypted with the default password, which the spreadsheet
// application uses for workbooks whose structure alone is protected and opens without asking.
#pragma once

#include <string>

namespace acctsort::workbook {

// Whether this build can decrypt such streams at all.
bool CanDecryptWorkbookStreams();

// Decrypts `stream` in place when its workbook globals hold a FILEPASS record of RC4
// encryption and the default password opens it; returns false, leaving it as it is, when it
// has no FILEPASS record. Raises "the workbook is password protected" for any other password
// or kind of encryption.
bool DecryptWorkbookStream(std::string& stream, const std::string& file);

}  // namespace acctsort::workbook
