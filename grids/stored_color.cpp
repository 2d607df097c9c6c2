/*
 * Converts colours to and from their stored text through the toolkit's functions; text that does
 * not parse ends as a warning and an empty optional.
 */
#include "stored_color.h"

#include <QObject>

namespace acctsort::grids {

std::optional<toolkit::TColor> ParseStoredColor(const QObject* grid, const QString& text) {
  try {
    return toolkit::StringToColor(text.toStdString());
  } catch (const toolkit::EConvertError& error) {
    qWarning("%s: %s", qPrintable(grid->objectName()), error.what());
    return std::nullopt;
  }
}

QString StoredColorText(toolkit::TColor color) {
  return QString::fromStdString(toolkit::ColorToString(color));
}

}  // namespace acctsort::grids
