// The class registry and the loading of a window's form from a Qt Designer .ui file.
//
// A .ui names a registered class like any widget class, and stores each property of it as a
// <property> in the order it is applied; the loader applies them through the class's
// Q_PROPERTY setters, in that order. The grid properties take these forms:
//
//   <widget class="TColorStringGrid" name="StringGrid1">
//    <property
//    name="geometry"><rect><x>520</x><y>16</y><width>648</width><height>576</height></rect></property>
//    <property name="ColCount"><number>5</number></property>
//    <property name="RowCount"><number>5</number></property>
//    <property name="FixedCols"><number>0</number></property>
//    <property name="FixedRows"><number>0</number></property>
//    <property name="DefaultColWidth"><number>64</number></property>
//    <property name="AutoEdit"><bool>false</bool></property>
//    <property name="ColumnClickSorts"><bool>true</bool></property>
//    <property name="TabAdvance"><string>aaNone</string></property>
//    <property
//    name="Options"><string>goFixedVertLine,goFixedHorzLine,goVertLine</string></property>
//    <property name="OddRowColor"><string>clWhite</string></property>
//    <property name="EvenRowColor"><string>clMoneyGreen</string></property>
//    <property name="SelectedRegionColor"><string>$C0DCC0</string></property>
//    <property name="ColNumFixed"><bool>false</bool></property>
//    <property name="RowNumFixed"><bool>false</bool></property>
//   </widget>
//
// Options is the comma- (or '|'-) separated list of go* names; colours are a cl* name, $BBGGRR
// in hex, or a decimal number. No <customwidgets> entry is needed. Other toolkit properties:
// DefaultRowHeight, GridLineWidth (<number>), DoubleBuffered (<bool>).
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace acctsort::toolkit {

using TWidgetFactory = std::function<QWidget*(QWidget* parent)>;

struct TClassEntry {
  std::string name;
  TWidgetFactory create;
};

template <class T>
TClassEntry ClassEntry(std::string name) {
  return {std::move(name), [](QWidget* parent) -> QWidget* { return new T(parent); }};
}

// Registers each class under its name; a later registration of a name replaces the earlier.
void RegisterClasses(std::initializer_list<TClassEntry> classes);
void RegisterClass(TClassEntry entry);
bool IsClassRegistered(const std::string& name);
// Null when the name is not registered.
QWidget* CreateRegisteredClass(const std::string& name, QWidget* parent);
// In the order of their first registration.
std::vector<std::string> RegisteredClassNames();

// Loads the form at `path` (a file or a ":/..." resource) into `host`: the form's root
// properties (geometry, windowTitle, ...) go to `host` and its controls become children of
// `host`. Throws Exception with the loader's message when the form cannot be read.
void LoadFormInto(QWidget* host, const QString& path);
// Loads the form as a new widget (its root class from the registry or Qt's own widgets).
QWidget* LoadForm(const QString& path, QWidget* parent = nullptr);

}  // namespace acctsort::toolkit
