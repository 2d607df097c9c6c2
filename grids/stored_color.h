// Colour properties as a form stores them: a cl* name, $BBGGRR in hex or a decimal number.
#pragma once

#include <QString>
#include <optional>

#include "types.h"

class QObject;

namespace acctsort::grids {

// A bad stored colour is reported with qWarning (naming the grid) and gives nothing: an
// exception through the form loader would abort the program.
std::optional<toolkit::TColor> ParseStoredColor(const QObject* grid, const QString& text);
QString StoredColorText(toolkit::TColor color);

}  // namespace acctsort::grids
