// The list model of the two game lists, whose items own their rows' records.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Items of an icon list, each owning its record; a record lives exactly as long as its item.
// An item's caption is its game's name, decoded when the view shows it; a caption edited in
// place changes only what is shown.
template <class Record> class RecordListModel : public QAbstractListModel {
  public:
    using IconFor = std::function<QIcon(const Record&)>;

    explicit RecordListModel(IconFor iconFor, QObject* parent = nullptr)
        : QAbstractListModel(parent), iconFor_(std::move(iconFor)) {}

    void clear() {
        if (records_.empty())
            return;
        beginResetModel();
        records_.clear();
        records_.shrink_to_fit();
        editedCaptions_.clear();
        endResetModel();
    }

    // The list's items replaced by one item per record, all at once: the list never shows a
    // part of them. No item is selected then. `same` tells whether two records are the same game:
    // the item that was current is current again when its game is still there, so that the arrow
    // keys go on from where the user was; `view` is the list that shows the model.
    template <class Same>
    void replaceRecords(std::vector<Record>&& records, QAbstractItemView* view, Same same) {
        const QModelIndex current = view->currentIndex();
        std::optional<Record> wasCurrent;
        if (const Record* record = this->record(current))
            wasCurrent = *record;
        beginResetModel();
        records_ = std::move(records);
        editedCaptions_.clear();
        endResetModel();
        if (!wasCurrent)
            return;
        for (std::size_t row = 0; row < records_.size(); ++row)
            if (same(records_[row], *wasCurrent)) {
                view->selectionModel()->setCurrentIndex(index(static_cast<int>(row)),
                                                        QItemSelectionModel::NoUpdate);
                return;
            }
    }

    // The record of a valid index, or nullptr.
    const Record* record(const QModelIndex& index) const {
        return isItem(index) ? &records_[static_cast<std::size_t>(index.row())] : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const Record* game = record(index);
        if (game == nullptr)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const auto edited = editedCaptions_.constFind(index.row());
            return edited != editedCaptions_.cend() ? *edited : game->gamename();
        }
        if (role == Qt::DecorationRole)
            return iconFor_(*game);
        // The user's own games say in words what their picture shows.
        if constexpr (requires { game->enabled; })
            if (role == Qt::AccessibleDescriptionRole)
                return game->enabled == 1 ? QStringLiteral("активна")
                                          : QStringLiteral("не активна");
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !isItem(index))
            return false;
        editedCaptions_.insert(index.row(), value.toString());
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
    }

  private:
    bool isItem(const QModelIndex& index) const {
        return index.isValid() && index.row() < rowCount();
    }

    IconFor iconFor_;
    std::vector<Record> records_;
    // The few captions the user edited in place, by row.
    QHash<int, QString> editedCaptions_;
};
