// The list model of the two game lists, whose items own their rows' records.
#pragma once

#include "core/board.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

// Items of an icon list, each owning its record; a record lives exactly as long as its item.
// A caption edited in place changes only what is shown.
template <class Record> class RecordListModel : public QAbstractListModel {
  public:
    using IconFor = std::function<QIcon(const Record&)>;

    struct Item {
        QString caption;
        Record record;
    };

    explicit RecordListModel(IconFor iconFor, QObject* parent = nullptr)
        : QAbstractListModel(parent), iconFor_(std::move(iconFor)) {}

    void clear() {
        if (items_.empty())
            return;
        beginResetModel();
        items_.clear();
        items_.shrink_to_fit();
        endResetModel();
    }

    void append(std::vector<Item>&& items) {
        if (items.empty())
            return;
        const int first = static_cast<int>(items_.size());
        beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
        if (items_.empty())
            items_ = std::move(items);
        else
            std::move(items.begin(), items.end(), std::back_inserter(items_));
        endInsertRows();
    }

    // One item per record, captioned with the game's name.
    void appendRecords(std::vector<Record>&& records) {
        std::vector<Item> items;
        items.reserve(records.size());
        for (Record& record : records) {
            QString caption = record.gamename;
            items.push_back({std::move(caption), std::move(record)});
        }
        append(std::move(items));
    }

    // The record of a valid index, or nullptr.
    const Record* record(const QModelIndex& index) const {
        return index.isValid() && index.row() < rowCount() ? &items_[index.row()].record : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Item& item = items_[index.row()];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item.caption;
        if (role == Qt::DecorationRole)
            return iconFor_(item.record);
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
            return false;
        items_[index.row()].caption = value.toString();
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
    }

  private:
    IconFor iconFor_;
    std::vector<Item> items_;
};
