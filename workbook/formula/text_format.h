// Number format codes as TEXT applies them: the common numeric ones (0.00, #,##0.00, 0%)
// and dates and times (dd.mm.yyyy, yyyy-mm-dd, hh:mm), with English month and day names.
#pragma once

#include <string>
#include <string_view>

namespace acctsort::workbook::formula {

// False for a code it does not handle (fractions, exponents, elapsed time, digits mixed
// with text), so that the caller can leave the cell alone.
bool FormatNumber(double x, std::string_view code, bool date1904, std::string& out);

}  // namespace acctsort::workbook::formula
