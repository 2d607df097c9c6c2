/*
 * Draws the tree's items through a shared canvas and offers each one to a handler first. Qt calls
 * the delegate's paint, which turns the index into a node, collects the state flags, runs
 * OnCustomDrawItem and then draws whatever the handler left to it. Node rectangles come from
 * DisplayRect, so default drawing and handlers can use the same geometry. NodeOf casts without a
 * check, so every item put into the tree must be a TTreeNode.
 */
#include "tree_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

namespace acctsort::toolkit {

class TTreeItemDelegate : public QStyledItemDelegate {
 public:
  explicit TTreeItemDelegate(TTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height depends on the tree's font alone, so a 16-pixel font gives 20-pixel rows for all
    // items. The view's uniform row heights rely on this.
    size.setHeight(tree_->fontMetrics().height() + 4);
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TTreeNode* node = tree_->NodeOf(tree_->itemFromIndex(index));
    if (node == nullptr) return;
    TCustomDrawState state;
    // With HideSelection on, a selected item is reported as selected only while the tree has
    // focus. The handler sees the same flag as the default drawing.
    const bool shows_selection = !tree_->hide_selection_ || tree_->hasFocus();
    if (option.state.testFlag(QStyle::State_Selected) && shows_selection)
      state.Include(cdsSelected);
    if (option.state.testFlag(QStyle::State_HasFocus)) state.Include(cdsFocused);
    if (option.state.testFlag(QStyle::State_MouseOver)) state.Include(cdsHot);
    if (!option.state.testFlag(QStyle::State_Enabled)) state.Include(cdsDisabled);

    TCanvas& canvas = tree_->canvas_;
    // Ties the canvas to Qt's painter until EndPaint, so what the handler draws through Canvas()
    // lands in this item's paint pass.
    canvas.BeginPaint(painter);
    bool default_draw = true;
    if (tree_->OnCustomDrawItem) tree_->OnCustomDrawItem(tree_, node, state, default_draw);
    // A handler that sets default_draw to false replaces both background and text. The canvas is
    // shared with it, so brush and font are set afresh here for each item.
    if (default_draw) {
      canvas.Brush().SetColor(state.Contains(cdsSelected) ? tree_->selection_color_
                                                          : tree_->Color());
      canvas.FillRect(node->DisplayRect(false));
      canvas.Font().SetColor(tree_->Font().Color());
      canvas.Font().SetStyle(tree_->Font().Style());
      const TRect text = node->DisplayRect(true);
      canvas.TextRect(text, text.Left, text.Top, node->Text());
    }
    if (tree_->show_separators_) {
      const TRect row = node->DisplayRect(false);
      // Drawn after the handler and whatever default_draw says. Bottom is inclusive, so the line
      // covers the row's own last pixel line.
      canvas.Line(row.Left, row.Bottom, row.Right, row.Bottom, tree_->separator_color_);
    }
    canvas.EndPaint();
  }

 private:
  TTreeView* tree_;
};

TTreeNode::TTreeNode(const std::string& text) {
  setText(0, QString::fromStdString(text));
}

TRect TTreeNode::DisplayRect(bool text_only) const {
  const QTreeWidget* tree = treeWidget();
  if (tree == nullptr) return {};
  const QRect item = tree->visualItemRect(this);
  if (item.isEmpty()) return {};
  if (!text_only) return {0, item.top(), tree->viewport()->width() - 1, item.bottom()};
  const QFontMetrics metrics = tree->fontMetrics();
  // Centres the text in the row. An item at left 20, top 40 and height 20, with a 16-pixel font
  // and a text 50 wide, gives top 42, bottom 57, left 22 and right 75.
  const int top = item.top() + (item.height() - metrics.height()) / 2;
  const int width = metrics.horizontalAdvance(text(0)) + 4;
  return {item.left() + 2, top, item.left() + 2 + width - 1, top + metrics.height() - 1};
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  auto* node = new TTreeNode(text);
  // A root node has no parent item, so a root sibling and a null one both lead to a new root. The
  // node goes after the last sibling, not directly after the given one, and the tree owns it.
  QTreeWidgetItem* parent = sibling != nullptr ? sibling->parent() : nullptr;
  if (parent != nullptr) {
    parent->addChild(node);
  } else {
    tree_->addTopLevelItem(node);
  }
  return node;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  if (parent == nullptr) return Add(nullptr, text);
  auto* node = new TTreeNode(text);
  parent->addChild(node);
  return node;
}

void TTreeNodes::Clear() {
  // Deletes the nodes, so pointers to them held elsewhere become invalid.
  tree_->clear();
}

int TTreeNodes::Count() const {
  int count = 0;
  // The iterator has no filter, so nodes under collapsed parents count too.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
  int i = 0;
  // Walks from the first node on each call, in the order Count uses. A negative index, or one not
  // below Count(), gives null.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it, ++i) {
    if (i == index) return tree_->NodeOf(*it);
  }
  return nullptr;
}

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent), items_(this), canvas_(this) {
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new TTreeItemDelegate(this));
}

TTreeView::~TTreeView() = default;

TTreeNode* TTreeView::Selected() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : NodeOf(items.front());
}

void TTreeView::SetSelected(TTreeNode* node) {
  // Null thus leaves nothing selected, although Qt's current item stays where it was.
  clearSelection();
  if (node != nullptr) {
    setCurrentItem(node);
    node->setSelected(true);
  }
}

void TTreeView::SetReadOnly(bool on) {
  read_only_ = on;
  // The editable triggers are Qt's default for item views, which matches read_only_ starting as
  // false without a call from the constructor.
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

// ToolTips is about the tree's own tips for cut-off item texts; a node's hint is shown
// whatever that setting is.
bool TTreeView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && !tool_tips_) {
    const QTreeWidgetItem* item = itemAt(static_cast<QHelpEvent*>(event)->pos());
    if (item == nullptr || item->toolTip(0).isEmpty()) {
      // Removes a tip still showing from another node. Returning true ends the event here, so the
      // base class cannot show a tip of its own.
      QToolTip::hideText();
      return true;
    }
  }
  return QTreeWidget::viewportEvent(event);
}

QString TTreeView::SelectionColorText() const {
  return QString::fromStdString(ColorToString(selection_color_));
}
void TTreeView::SetSelectionColorText(const QString& text) {
  // Only stored; the delegate reads it the next time it paints an item.
  selection_color_ = StringToColor(text.toStdString());
}
QString TTreeView::SeparatorColorText() const {
  return QString::fromStdString(ColorToString(separator_color_));
}
void TTreeView::SetSeparatorColorText(const QString& text) {
  separator_color_ = StringToColor(text.toStdString());
}

}  // namespace acctsort::toolkit
