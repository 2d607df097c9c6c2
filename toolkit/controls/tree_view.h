// A tree view whose items a handler may draw itself (OnCustomDrawItem). Nodes are
// QTreeWidgetItems with the toolkit's names; the handler paints through the tree's Canvas().
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "controls.h"

namespace acctsort::toolkit {

class TTreeView;

class TTreeNode : public QTreeWidgetItem {
 public:
  explicit TTreeNode(const std::string& text);
  std::string Text() const { return text(0).toStdString(); }
  bool Selected() const { return isSelected(); }
  // Shown when the pointer rests on the node, whatever the tree's ToolTips.
  std::string Hint() const { return toolTip(0).toStdString(); }
  void SetHint(const std::string& hint) { setToolTip(0, QString::fromStdString(hint)); }
  // The node's row across the whole tree (text_only false) or the rectangle of its text,
  // in the tree's viewport pixels, inclusive; empty when the node is not shown.
  TRect DisplayRect(bool text_only) const;
};

// The nodes of a tree, in display order (depth first).
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* tree) : tree_(tree) {}
  // A new last sibling of `sibling` (a new root node when null).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  void Clear();
  int Count() const;
  TTreeNode* Item(int index) const;

 private:
  TTreeView* tree_;
};

enum TCustomDrawStateFlag { cdsSelected, cdsGrayed, cdsDisabled, cdsFocused, cdsHot };
using TCustomDrawState = TSet<TCustomDrawStateFlag>;

class TTreeView : public QTreeWidget, public TControl<TTreeView> {
  Q_OBJECT
  Q_PROPERTY(QString FontColor READ FontColorText WRITE SetFontColorText)
  Q_PROPERTY(QString FontStyle READ FontStyleText WRITE SetFontStyleText)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool ShowSeparators READ ShowSeparators WRITE SetShowSeparators)
  Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
  Q_PROPERTY(bool ToolTips READ ToolTips WRITE SetToolTips)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(QString SelectionColor READ SelectionColorText WRITE SetSelectionColorText)
  Q_PROPERTY(QString SeparatorColor READ SeparatorColorText WRITE SetSeparatorColorText)

 public:
  using TCustomDrawItemEvent = std::function<void(TObject* sender, TTreeNode* node,
                                                  TCustomDrawState state, bool& default_draw)>;

  explicit TTreeView(QWidget* parent = nullptr);
  ~TTreeView() override;

  TTreeNodes& Items() { return items_; }
  TCanvas* Canvas() { return &canvas_; }
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  TTreeNode* NodeOf(QTreeWidgetItem* item) const { return static_cast<TTreeNode*>(item); }

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool on);
  bool ShowSeparators() const { return show_separators_; }
  void SetShowSeparators(bool on) { show_separators_ = on; }
  bool ShowButtons() const { return rootIsDecorated(); }
  void SetShowButtons(bool on) { setRootIsDecorated(on); }
  bool ToolTips() const { return tool_tips_; }
  void SetToolTips(bool on) { tool_tips_ = on; }
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool on) { hide_selection_ = on; }
  TColor SelectionColor() const { return selection_color_; }
  void SetSelectionColor(TColor color) { selection_color_ = color; }
  TColor SeparatorColor() const { return separator_color_; }
  void SetSeparatorColor(TColor color) { separator_color_ = color; }
  TColor Color() const { return clWindow; }

  TCustomDrawItemEvent OnCustomDrawItem;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  friend class TTreeItemDelegate;
  QString SelectionColorText() const;
  void SetSelectionColorText(const QString& text);
  QString SeparatorColorText() const;
  void SetSeparatorColorText(const QString& text);

  TTreeNodes items_;
  TCanvas canvas_;
  bool read_only_ = false;
  bool show_separators_ = false;
  bool tool_tips_ = true;
  bool hide_selection_ = true;
  TColor selection_color_ = clHighlight;
  TColor separator_color_ = clGray;
};

}  // namespace acctsort::toolkit
