/*
 * Builds a widget tree from Qt Designer XML in one forward pass over a stream reader. ReadUi
 * dispatches on the top-level elements, and ReadWidget and ReadLayout call themselves and each
 * other to follow the nesting, creating each object before its properties and children are read.
 * Addaction entries and tab stops refer to objects by name, so they are queued and resolved only
 * after the whole tree exists. Every refusal goes through Fail, which throws, and Read then
 * deletes a root it created itself.
 */
#include "form_reader.h"

#include <QAction>
#include <QBoxLayout>
#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QXmlStreamReader>
#include <optional>
#include <vector>

#include "forms.h"
#include "types.h"

namespace acctsort::toolkit {
namespace {

// Gives each Qt class a plain function of the same signature, so the table below can hold them as
// constant function pointers.
template <class T>
QWidget* Make(QWidget* parent) {
  return new T(parent);
}

struct TQtClass {
  const char* name;
  QWidget* (*create)(QWidget* parent);
};

// Qt's own widgets a form may name besides the registered classes.
constexpr TQtClass kQtClasses[] = {
    {"QWidget", Make<QWidget>},       {"QMainWindow", Make<QMainWindow>},
    {"QMenuBar", Make<QMenuBar>},     {"QMenu", Make<QMenu>},
    {"QStatusBar", Make<QStatusBar>}, {"QTabWidget", Make<QTabWidget>},
    {"QLabel", Make<QLabel>},         {"QPushButton", Make<QPushButton>},
};

// Registered classes are asked first, so registering a name such as "QLabel" overrides the
// built-in entry. Null means the name is known to neither.
QWidget* CreateWidget(const QString& class_name, QWidget* parent) {
  if (QWidget* widget = CreateRegisteredClass(class_name.toStdString(), parent)) return widget;
  for (const TQtClass& entry : kQtClasses) {
    if (class_name == QLatin1String(entry.name)) return entry.create(parent);
  }
  return nullptr;
}

// The layout is returned without a parent, so the caller owns it until it is attached to a widget
// or an outer layout.
QBoxLayout* CreateLayout(const QString& class_name) {
  if (class_name == QLatin1String("QVBoxLayout")) return new QVBoxLayout;
  if (class_name == QLatin1String("QHBoxLayout")) return new QHBoxLayout;
  return nullptr;
}

QString Quoted(const QString& text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Holds the state of a single load. The stream only moves forward and the queues are never reset,
// so an instance serves for one Read.
class TFormReader {
 public:
  TFormReader(QIODevice& device, const QString& path, QWidget* host, QWidget* parent)
      : xml_(&device), path_(path), host_(host), parent_(parent) {}

  // On failure a created root is deleted together with the children parented to it. A host belongs
  // to the caller and is kept, along with whatever was already applied to it.
  QWidget* Read() {
    try {
      ReadUi();
      return root_;
    } catch (...) {
      if (root_ != host_) delete root_;
      throw;
    }
  }

 private:
  // A reference by name that waits for the finished tree, with the line it came from for a late
  // error message. For a tab stop the widget stays null, as the name alone is looked up.
  struct TDeferred {
    QWidget* widget;
    QString name;
    qint64 line;
  };

  // A negative line stands for the parser's current position. The deferred steps pass their stored
  // line, because by then the parser is at the end of the form.
  [[noreturn]] void Fail(const QString& message, qint64 line = -1) const {
    if (line < 0) line = xml_.lineNumber();
    throw Exception(QStringLiteral("Cannot load form %1: line %2: %3")
                        .arg(path_)
                        .arg(line)
                        .arg(message)
                        .toStdString());
  }
  [[noreturn]] void Unsupported() const {
    Fail(QStringLiteral("unsupported element <%1>").arg(xml_.name()));
  }

  bool Is(const char* name) const { return xml_.name() == QLatin1String(name); }
  // Reads the element the parser is on, so it must be called before NextChild or Text moves past
  // the start tag. A missing attribute gives an empty string.
  QString Attribute(const char* name) const {
    return xml_.attributes().value(QLatin1String(name)).toString();
  }
  // The next child element of the current one; false at the current one's end.
  bool NextChild() {
    if (xml_.readNextStartElement()) return true;
    if (xml_.hasError()) Fail(xml_.errorString());
    return false;
  }
  // Consumes the element up to its end tag. A nested element inside the text is a stream error and
  // ends in Fail.
  QString Text() {
    QString text = xml_.readElementText();
    if (xml_.hasError()) Fail(xml_.errorString());
    return text;
  }
  // Surrounding blanks are accepted, so " 12 " gives 12; "1.5", an empty text and a value outside
  // the int range all fail.
  int Number(const QString& text) const {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) Fail(QStringLiteral("%1 is no whole number").arg(Quoted(text)));
    return value;
  }
  bool Boolean(const QString& text) const {
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    Fail(QStringLiteral("%1 is neither true nor false").arg(Quoted(text)));
  }

  void ReadUi() {
    if (!xml_.readNextStartElement()) Fail(xml_.errorString());
    if (!Is("ui")) Fail(QStringLiteral("not a Qt Designer form"));
    while (NextChild()) {
      if (Is("class")) {
        // The text is dropped, but reading it moves the parser past the element.
        Text();
      } else if (Is("widget")) {
        if (root_ != nullptr) Fail(QStringLiteral("a second top-level widget"));
        root_ = ReadWidget(parent_, true).widget;
      } else if (Is("tabstops")) {
        while (NextChild()) {
          if (!Is("tabstop")) Unsupported();
          const qint64 line = xml_.lineNumber();
          tab_stops_.push_back({nullptr, Text(), line});
        }
      } else if (Is("resources") || Is("connections")) {
        // These two elements are accepted only while empty; the first child is refused.
        if (NextChild()) Unsupported();
      } else {
        Unsupported();
      }
    }
    if (root_ == nullptr) Fail(QStringLiteral("no widget"));
    // Both steps need the complete tree: an addaction may name an action or menu that stands later
    // in the form, and a tab stop may name any widget in it.
    AddActions();
    SetTabOrder();
  }

  // Carries the tab title up to the container, since the title is stored inside the page but used
  // by the parent's addTab.
  struct TReadWidget {
    QWidget* widget;
    std::optional<QString> title;
  };

  // The root is the host when there is one, and its class attribute is then not used to create
  // anything. Other widgets are created under their parent at once, so a later throw frees them
  // with the tree.
  TReadWidget ReadWidget(QWidget* parent, bool is_root) {
    const QString class_name = Attribute("class");
    QWidget* widget = is_root ? host_ : nullptr;
    if (widget == nullptr) widget = CreateWidget(class_name, parent);
    if (widget == nullptr) Fail(QStringLiteral("unknown class %1").arg(Quoted(class_name)));
    // Set before the children are read, so that Read can find and delete a half-built root when
    // one of them fails.
    if (is_root) root_ = widget;
    widget->setObjectName(Attribute("name"));
    auto* tabs = qobject_cast<QTabWidget*>(widget);
    std::optional<int> current_index;
    std::optional<QString> title;
    while (NextChild()) {
      if (Is("property")) {
        if (tabs != nullptr && Attribute("name") == QLatin1String("currentIndex")) {
          // Applied once the pages are there.
          if (!NextChild() || !Is("number")) Fail(QStringLiteral("currentIndex takes a <number>"));
          current_index = Number(Text());
          if (NextChild()) Unsupported();
        } else {
          ReadProperty(widget, class_name, is_root);
        }
      } else if (Is("attribute")) {
        if (Attribute("name") != QLatin1String("title")) {
          Fail(QStringLiteral("unknown attribute %1").arg(Quoted(Attribute("name"))));
        }
        if (!NextChild() || !Is("string")) Fail(QStringLiteral("a title takes a <string>"));
        title = Text();
        if (NextChild()) Unsupported();
      } else if (Is("widget")) {
        // Taken before the recursion, which leaves the parser at the child's end tag; Place then
        // reports the line where the child began.
        const qint64 line = xml_.lineNumber();
        Place(widget, ReadWidget(widget, false), line);
      } else if (Is("layout")) {
        ReadLayout(widget, nullptr);
      } else if (Is("action")) {
        ReadAction(widget);
      } else if (Is("addaction")) {
        // Only the name and line are kept here. Entries of all widgets share one queue, so each
        // widget gets its actions in stored order.
        add_actions_.push_back({widget, Attribute("name"), xml_.lineNumber()});
        xml_.skipCurrentElement();
      } else {
        Unsupported();
      }
    }
    // The index is only ever set for a tab widget, so tabs is not null here.
    if (current_index) tabs->setCurrentIndex(*current_index);
    // Menus are entered under the name they have after their properties were applied, and share
    // the table with the actions.
    if (auto* menu = qobject_cast<QMenu*>(widget)) named_.insert(menu->objectName(), menu);
    return {widget, title};
  }

  // Puts a child into its container the way the container takes children.
  void Place(QWidget* container, const TReadWidget& child, qint64 line) {
    // A page without a title gets an empty label. addTab also moves the page from the tab widget
    // into its inner stack.
    if (auto* tabs = qobject_cast<QTabWidget*>(container)) {
      tabs->addTab(child.widget, child.title.value_or(QString()));
      return;
    }
    if (child.title) Fail(QStringLiteral("a title outside a tab widget"), line);
    auto* window = qobject_cast<QMainWindow*>(container);
    // In other containers the child already has its parent from construction, and a layout or its
    // own geometry places it.
    if (window == nullptr) return;
    if (auto* bar = qobject_cast<QMenuBar*>(child.widget)) {
      window->setMenuBar(bar);
    } else if (auto* bar = qobject_cast<QStatusBar*>(child.widget)) {
      window->setStatusBar(bar);
    } else if (window->centralWidget() == nullptr) {
      window->setCentralWidget(child.widget);
    } else {
      Fail(QStringLiteral("a second central widget"), line);
    }
  }

  // Outer is null for a widget's own layout and set for a nested one. Widgets inside any depth of
  // nesting are children of owner, since a layout is never a widget's parent.
  void ReadLayout(QWidget* owner, QBoxLayout* outer) {
    const QString class_name = Attribute("class");
    QBoxLayout* layout = CreateLayout(class_name);
    if (layout == nullptr) Fail(QStringLiteral("unknown layout class %1").arg(Quoted(class_name)));
    layout->setObjectName(Attribute("name"));
    if (outer != nullptr) {
      // Attached before its items are read, so that a failure further down frees it along with the
      // tree.
      outer->addLayout(layout);
    } else if (owner->layout() != nullptr) {
      // Nothing owns the new layout yet and Fail does not return, so it has to be deleted first.
      delete layout;
      Fail(QStringLiteral("a second layout"));
    } else {
      // Only a widget's own layout gets the style margins; a nested one takes the first branch and
      // is left as created.
      SetMargins(owner, layout);
      owner->setLayout(layout);
    }
    while (NextChild()) {
      if (Is("property")) {
        ReadProperty(layout, class_name, false);
        continue;
      }
      if (!Is("item")) Unsupported();
      while (NextChild()) {
        if (Is("widget")) {
          const TReadWidget child = ReadWidget(owner, false);
          if (child.title) Fail(QStringLiteral("a title outside a tab widget"));
          layout->addWidget(child.widget);
        } else if (Is("layout")) {
          ReadLayout(owner, layout);
        } else {
          Unsupported();
        }
      }
    }
  }

  // A widget's own layout keeps the margins of the style as it is made, a tab page's those of a
  // window, the way the forms were laid out in the designer.
  static void SetMargins(QWidget* owner, QLayout* layout) {
    QStyleOption option;
    option.initFrom(owner);
    // The parent test recognises a tab page only because its layout is read before Place calls
    // addTab, which changes the page's parent.
    if (owner->isWindow() || qobject_cast<QTabWidget*>(owner->parentWidget())) {
      option.state |= QStyle::State_Window;
    }
    const auto metric = [&](QStyle::PixelMetric which) {
      return owner->style()->pixelMetric(which, &option, owner);
    };
    layout->setContentsMargins(
        metric(QStyle::PM_LayoutLeftMargin), metric(QStyle::PM_LayoutTopMargin),
        metric(QStyle::PM_LayoutRightMargin), metric(QStyle::PM_LayoutBottomMargin));
  }

  void ReadAction(QWidget* parent) {
    // The parent widget owns the action but does not show it; that takes an addaction entry.
    auto* action = new QAction(parent);
    action->setObjectName(Attribute("name"));
    named_.insert(action->objectName(), action);
    while (NextChild()) {
      if (!Is("property")) Unsupported();
      ReadProperty(action, QStringLiteral("QAction"), false);
    }
  }

  // Expects the parser on a property element and consumes it whole, with exactly one value inside.
  // The value is converted to the declared type before it is written.
  void ReadProperty(QObject* target, const QString& class_name, bool is_root) {
    const QString name = Attribute("name");
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0) {
      Fail(QStringLiteral("class %1 has no property %2").arg(Quoted(class_name), Quoted(name)));
    }
    const QMetaProperty property = meta->property(index);
    if (!NextChild()) Fail(QStringLiteral("property %1 has no value").arg(Quoted(name)));
    QVariant value = Value(property);
    if (NextChild()) Fail(QStringLiteral("property %1 has more than one value").arg(Quoted(name)));
    // A root geometry of 520, 16, 648, 576 thus resizes the window to 648 by 576 and drops the 520
    // and 16.
    if (is_root && name == QLatin1String("geometry")) {
      // The root keeps its place; the form gives its size.
      static_cast<QWidget*>(target)->resize(value.toRect().size());
      return;
    }
    if (!property.isWritable() || !property.write(target, value)) {
      Fail(QStringLiteral("property %1 of class %2 does not take this value")
               .arg(Quoted(name), Quoted(class_name)));
    }
  }

  // The current value element, as the property's type.
  QVariant Value(const QMetaProperty& property) {
    // Copied now, because reading the value moves the parser on and the error below still needs
    // the element's name.
    const QString type = xml_.name().toString();
    QVariant value;
    if (Is("string")) {
      const QString text = Text();
      // Portable text is parsed explicitly, so a shortcut such as "Ctrl+S" does not depend on the
      // user's language.
      if (property.metaType() == QMetaType::fromType<QKeySequence>()) {
        return QKeySequence::fromString(text, QKeySequence::PortableText);
      }
      value = text;
    } else if (Is("number")) {
      value = Number(Text());
    } else if (Is("bool")) {
      value = Boolean(Text());
    } else if (Is("rect")) {
      value = Rect();
    } else if (Is("font")) {
      value = Font();
    } else {
      Unsupported();
    }
    // Equal types skip the conversion. An int for a double property is converted, while a pair of
    // types without a conversion fails.
    if (value.metaType() != property.metaType() && !value.convert(property.metaType())) {
      Fail(QStringLiteral("property %1 takes no <%2>").arg(property.name(), type));
    }
    return value;
  }

  // The four fields may come in any order; a missing one stays 0 and a repeated one takes its last
  // value.
  QRect Rect() {
    int x = 0, y = 0, width = 0, height = 0;
    while (NextChild()) {
      int* field = Is("x")        ? &x
                   : Is("y")      ? &y
                   : Is("width")  ? &width
                   : Is("height") ? &height
                                  : nullptr;
      if (field == nullptr) Unsupported();
      *field = Number(Text());
    }
    return QRect(x, y, width, height);
  }

  // Starts from the application's default font, so whatever the form leaves out keeps that font's
  // setting.
  QFont Font() {
    QFont font;
    while (NextChild()) {
      if (Is("family")) {
        font.setFamily(Text());
      } else if (Is("pointsize")) {
        font.setPointSize(Number(Text()));
      } else if (Is("bold")) {
        font.setBold(Boolean(Text()));
      } else if (Is("italic")) {
        font.setItalic(Boolean(Text()));
      } else if (Is("underline")) {
        font.setUnderline(Boolean(Text()));
      } else if (Is("strikeout")) {
        font.setStrikeOut(Boolean(Text()));
      } else {
        Unsupported();
      }
    }
    return font;
  }

  // Runs through the queue in stored order. The name "separator" is reserved and makes a new
  // separator each time, so it is never looked up as an action.
  void AddActions() {
    for (const TDeferred& add : add_actions_) {
      if (add.name == QLatin1String("separator")) {
        auto* separator = new QAction(add.widget);
        separator->setSeparator(true);
        add.widget->addAction(separator);
      } else if (QObject* named = named_.value(add.name)) {
        auto* menu = qobject_cast<QMenu*>(named);
        // The table holds only menus and actions, so whatever is not a QMenu can be cast to
        // QAction.
        add.widget->addAction(menu ? menu->menuAction() : static_cast<QAction*>(named));
      } else {
        Fail(QStringLiteral("no action or menu %1").arg(Quoted(add.name)), add.line);
      }
    }
  }

  void SetTabOrder() {
    QWidget* previous = nullptr;
    for (const TDeferred& stop : tab_stops_) {
      // findChild searches only below the root, so the root's own name is compared first.
      auto* widget =
          stop.name == root_->objectName() ? root_ : root_->findChild<QWidget*>(stop.name);
      if (widget == nullptr) Fail(QStringLiteral("no widget %1").arg(Quoted(stop.name)), stop.line);
      // Links neighbouring pairs: stops A, B, C give A to B, then B to C. The calls must run in
      // this order to form one chain.
      if (previous != nullptr) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }

  QXmlStreamReader xml_;
  const QString path_;
  QWidget* const host_;
  QWidget* const parent_;
  // Null until ReadWidget has the top-level widget, which is also how a second one is detected.
  QWidget* root_ = nullptr;
  QHash<QString, QObject*> named_;  // actions and menus, for addaction
  std::vector<TDeferred> add_actions_;
  std::vector<TDeferred> tab_stops_;
};

}  // namespace

QWidget* ReadForm(QIODevice& device, const QString& path, QWidget* host, QWidget* parent) {
  return TFormReader(device, path, host, parent).Read();
}

}  // namespace acctsort::toolkit
