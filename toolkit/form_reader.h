// The reader of Qt Designer .ui forms behind LoadForm and LoadFormInto (see forms.h).
//
// It reads what the forms of this program use, and refuses everything else with the form's
// path and line: widgets of the class registry and of a small table of Qt's own (main window,
// menu bar and menus, status bar, tab widget, label, push button), box layouts, actions and
// their addaction lists, tab stops, and properties given as <string>, <number>, <bool>, <rect>
// or <font>, each written through the target's Q_PROPERTY in the stored order. A property the class
// does not declare is an error, never a silent dynamic property.
#pragma once

#include <QString>

class QIODevice;
class QWidget;

namespace acctsort::toolkit {

// With a host the form's root is the host (only the size of its geometry is taken); without
// one the root is created under `parent`. Throws Exception naming `path` and the line.
QWidget* ReadForm(QIODevice& device, const QString& path, QWidget* host, QWidget* parent);

}  // namespace acctsort::toolkit
