#pragma once

#include <QList>
#include <QModelIndex>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace social {

// How a list shown by key (a note's, a friend's id) becomes its next load:
// the rows gone, last first, and the rows new, first first (positions in the
// next load). None when the kept rows changed their order or a key stands
// twice: the list is then made anew. Loaded again, a list changed only in
// these rows keeps its place and the control that has the keys.
struct KeyedChanges
{
    QList<int> removed;
    QList<int> inserted;
};

std::optional<KeyedChanges> keyedChanges(const QList<qint64> &before, const QList<qint64> &after);

// Puts a list model's next load in place of its rows, row by row where
// keyedChanges allows it. A model using it names it its friend (the row
// signals are the model's own). True when the count changed.
struct KeyedRows
{
    template<typename Model, typename Row, typename KeyOf>
    static bool replace(Model &model, QList<Row> &rows, QList<Row> next, KeyOf keyOf)
    {
        const auto keys = [&keyOf](const QList<Row> &list) {
            QList<qint64> ids;
            ids.reserve(list.size());
            for (const Row &row : list)
                ids << keyOf(row);
            return ids;
        };
        const qsizetype before = rows.size();
        const std::optional<KeyedChanges> changes =
            rows.isEmpty() ? std::nullopt : keyedChanges(keys(rows), keys(next));
        if (!changes) {
            model.beginResetModel();
            rows = std::move(next);
            model.endResetModel();
            return true;
        }
        for (int row : changes->removed) {
            model.beginRemoveRows(QModelIndex(), row, row);
            rows.removeAt(row);
            model.endRemoveRows();
        }
        for (int row : changes->inserted) {
            model.beginInsertRows(QModelIndex(), row, row);
            rows.insert(row, next.at(row));
            model.endInsertRows();
        }
        rows = std::move(next);
        if (!rows.isEmpty())
            emit model.dataChanged(model.index(0), model.index(int(rows.size()) - 1));
        return rows.size() != before;
    }
};

} // namespace social
