// The icon lists of both game windows: one fixed cell per game, its picture above a caption of
// at most two lines; the selected game's caption shows whole.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/gamelistview.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace {

constexpr int Margin = 2;  // between the cell's edges and what it shows
constexpr int IconGap = 4; // between the picture and the caption
constexpr int CaptionPadding = 1;

QRect iconRect(const QStyleOptionViewItem& option) {
    QRect icon(QPoint(), option.decorationSize);
    icon.moveCenter(option.rect.center());
    icon.moveTop(option.rect.top() + Margin);
    return icon;
}

// The block the lines take, centred under the picture and as wide as the widest line.
QRect captionRect(const QStyleOptionViewItem& option, const CaptionLines& caption) {
    int widest = 0;
    for (const QString& line : caption.lines)
        widest = std::max(widest, option.fontMetrics.horizontalAdvance(line));
    const int height = static_cast<int>(caption.lines.size()) * option.fontMetrics.lineSpacing();
    QRect block(0, 0, widest + 2 * CaptionPadding, height);
    block.moveCenter(option.rect.center());
    block.moveTop(iconRect(option).bottom() + 1 + IconGap);
    return block;
}

bool isSelected(const QStyleOptionViewItem& option) {
    return option.state.testFlag(QStyle::State_Selected);
}

QPalette::ColorGroup colourGroup(const QStyleOptionViewItem& option) {
    if (!option.state.testFlag(QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

} // namespace

// --- IconCaptionDelegate -----------------------------------------------------------------

QSize IconCaptionDelegate::cellSize(const QFontMetrics& metrics, QSize iconSize) {
    return {CellWidth, Margin + iconSize.height() + IconGap +
                           CaptionLineCount * metrics.lineSpacing() + Margin};
}

int IconCaptionDelegate::captionWidth() {
    return CellWidth - 2 * Margin - 2 * CaptionPadding;
}

CaptionLines IconCaptionDelegate::captionLines(const QString& caption, const QFont& font,
                                               bool selected) {
    return LayOutCaption(caption, font, captionWidth(),
                         selected ? std::numeric_limits<int>::max() : CaptionLineCount);
}

QSize IconCaptionDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& /*index*/) const {
    return cellSize(option.fontMetrics, option.decorationSize);
}

void IconCaptionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QIcon::Mode mode = !option.state.testFlag(QStyle::State_Enabled) ? QIcon::Disabled
                             : isSelected(option)                          ? QIcon::Selected
                                                                           : QIcon::Normal;
    icon.paint(painter, iconRect(option), Qt::AlignCenter, mode);
    if (!isBeingEdited(option, index))
        paintCaption(painter, option, index);
}

bool IconCaptionDelegate::isBeingEdited(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // The view marks the item as edited only while the view itself has the focus, and the
    // editor takes it: the editor's own presence says more.
    if (option.state.testFlag(QStyle::State_Editing))
        return true;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view != nullptr && view->indexWidget(index) != nullptr;
}

void IconCaptionDelegate::paintCaption(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const CaptionLines caption =
        captionLines(index.data(Qt::DisplayRole).toString(), option.font, isSelected(option));
    const QRect block = captionRect(option, caption);
    const QPalette::ColorGroup group = colourGroup(option);
    painter->save();
    painter->setFont(option.font);
    if (isSelected(option)) {
        painter->fillRect(block, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(group, QPalette::Text));
    }
    QRect line(option.rect.left(), block.top(), option.rect.width(),
               option.fontMetrics.lineSpacing());
    for (const QString& text : caption.lines) {
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
        line.translate(0, line.height());
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(option);
        frame.rect = block;
        frame.backgroundColor =
            option.palette.color(group, isSelected(option) ? QPalette::Highlight : QPalette::Base);
        QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, option.widget);
    }
    painter->restore();
}

void IconCaptionDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& /*index*/) const {
    // The editor takes the whole caption area of the cell, every line of it, and stays in the
    // cell: Qt's line editor widens itself to its text, over the neighbouring cells, unless held.
    const QRect area = captionArea(option);
    editor->setMaximumWidth(area.width());
    editor->setGeometry(area);
}

QRect IconCaptionDelegate::captionArea(const QStyleOptionViewItem& option) {
    const int top = iconRect(option).bottom() + 1 + IconGap;
    return {option.rect.left(), top, option.rect.width(), option.rect.bottom() + 1 - top};
}

// --- GameListView ------------------------------------------------------------------------

GameListView::GameListView(QWidget* parent)
    : QListView(parent), delegate_(new IconCaptionDelegate(this)) {
    setItemDelegate(delegate_);
    setViewMode(QListView::IconMode);
    // One cell for every item: the view lays out many items without measuring each.
    setUniformItemSizes(true);
    setWordWrap(true);
    fitGridToFont();
    connect(this, &QAbstractItemView::iconSizeChanged, this, &GameListView::fitGridToFont);
}

void GameListView::fitGridToFont() {
    const int styleIconSize = style()->pixelMetric(QStyle::PM_IconViewIconSize, nullptr, this);
    const QSize icon = iconSize().isValid() ? iconSize() : QSize(styleIconSize, styleIconSize);
    setGridSize(IconCaptionDelegate::cellSize(fontMetrics(), icon));
}

void GameListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitGridToFont();
}

QModelIndex GameListView::selectedItem() const {
    const QModelIndexList selected =
        selectionModel() != nullptr ? selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

CaptionLines GameListView::captionLines(const QModelIndex& index) const {
    const bool selected = selectionModel() != nullptr && selectionModel()->isSelected(index);
    return IconCaptionDelegate::captionLines(index.data(Qt::DisplayRole).toString(), font(),
                                             selected);
}

void GameListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // The selected caption may reach into the cells below it, which were painted after it.
    const QModelIndex selected = selectedItem();
    if (!selected.isValid() || indexWidget(selected) != nullptr)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(selected);
    option.state |= QStyle::State_Selected;
    if (isActiveWindow())
        option.state |= QStyle::State_Active;
    if (hasFocus() && currentIndex() == selected)
        option.state |= QStyle::State_HasFocus;
    QPainter painter(viewport());
    delegate_->paintCaption(&painter, option, selected);
}

void GameListView::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    // Gaining the focus makes the first item current, with a focus frame as if half chosen;
    // until the user picks an item, none looks chosen.
    if (!hadCurrent && selectionModel() != nullptr && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

void GameListView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // A whole caption reaches beyond its cell: the cells' own updates would leave parts of it.
    viewport()->update();
}

void GameListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QListView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}
