// Office Open XML packages (.xlsx, .xlsm, .xlsb) saved with a password: a compound file whose
// EncryptionInfo stream describes the keys and whose EncryptedPackage stream holds the zip.
// Only the default password is tried, which the spreadsheet application uses for workbooks
// whose structure alone is protected and opens without asking.
#pragma once

#include <string>

namespace acctsort::workbook {

class CompoundFile;

// The zip package of `container` when the default password opens it, after checking the
// key's verifier and, for agile encryption, the package's HMAC. Raises "the workbook is
// password protected" for any other password and any encryption this build cannot undo, and
// a damage error when the HMAC does not match.
std::string DecryptPackage(const CompoundFile& container, const std::string& file);

}  // namespace acctsort::workbook
