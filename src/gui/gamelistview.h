// The icon lists of both game windows: one fixed cell per game, its picture above a caption of
// at most two lines; the selected game's caption shows whole.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/captionlayout.h"

#include <QListView>
#include <QStyledItemDelegate>

// Paints an item as its picture above its caption, both centred in the item's cell.
class IconCaptionDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int CellWidth = 76;
    static constexpr int CaptionLineCount = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Every item's cell: the picture and two caption lines in the given font.
    static QSize cellSize(const QFontMetrics& metrics, QSize iconSize);
    static int captionWidth();
    // A caption's lines: at most two, or all of them for a selected item.
    static CaptionLines captionLines(const QString& caption, const QFont& font, bool selected);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The part of the cell under the picture where the caption's lines go.
    static QRect captionArea(const QStyleOptionViewItem& option);
    // Whether the item's caption is covered by its in-place editor.
    static bool isBeingEdited(const QStyleOptionViewItem& option, const QModelIndex& index);
    // The caption alone; the view paints a selected one again over the cells below it.
    void paintCaption(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const;
};

// A large-icon list whose items share one cell, so that laying out many games stays cheap.
class GameListView : public QListView {
    Q_OBJECT
  public:
    explicit GameListView(QWidget* parent = nullptr);

    // What the item's caption shows now: elided in its cell, or whole while selected.
    CaptionLines captionLines(const QModelIndex& index) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

  private slots:
    void fitGridToFont();

  private:
    QModelIndex selectedItem() const;

    IconCaptionDelegate* delegate_;
};
