#include "tree/completermodel.h"

#include "tree/stableplace.h"

#include <QCompleter>

#include <algorithm>
#include <utility>
#include <vector>

CompleterModel::CompleterModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

CompleterModel *CompleterModel::of(const QCompleter *completer)
{
    return qobject_cast<CompleterModel *>(completer->model());
}

void CompleterModel::addRow(QStandardItem *row, bool bulk)
{
    if (building) {
        held.append(row);
    } else if (bulk || !sorted) {
        insertRow(0, row);
        if (bulk)
            sorted = false;
        else
            sort(0);
    } else {
        insertRow(sortedRow(row->text(), 0, -1), row);
    }
}

void CompleterModel::placeRenamed(QStandardItem *row)
{
    if (!sorted) {
        sort(0);
        return;
    }
    const int from = row->row();
    const int to = sortedRow(row->text(), from, from);
    if (to == from)
        return;
    takeRow(from);
    insertRow(to, row);
}

void CompleterModel::beginBuild()
{
    building = true;
}

void CompleterModel::endBuild()
{
    building = false;
    // Each row in front of the one added before it: the latest first.
    std::vector<std::pair<QString, QStandardItem *>> named;
    named.reserve(size_t(held.size()));
    for (auto row = held.crbegin(); row != held.crend(); ++row)
        named.emplace_back((*row)->text(), *row);
    held.clear();
    // Rows already here take part in one sort of them all; without any, the
    // held rows alone are sorted by their names and appended.
    const bool alone = rowCount() == 0;
    if (alone)
        std::stable_sort(named.begin(), named.end(),
                         [](const auto &left, const auto &right) { return left.first < right.first; });
    QList<QStandardItem *> rows;
    rows.reserve(int(named.size()));
    for (const auto &entry : named)
        rows.append(entry.second);
    if (alone) {
        invisibleRootItem()->appendRows(rows);
        sorted = true;
    } else {
        invisibleRootItem()->insertRows(0, rows);
        sort(0);
    }
}

void CompleterModel::sort(int column, Qt::SortOrder order)
{
    QStandardItemModel::sort(column, order);
    sorted = column == 0 && order == Qt::AscendingOrder && sortRole() == Qt::DisplayRole;
}

int CompleterModel::sortedRow(const QString &name, int row, int skip) const
{
    const auto other = [this, skip](int index) { return item(skip < 0 || index < skip ? index : index + 1)->text(); };
    return stablePlace(
        rowCount() - (skip < 0 ? 0 : 1), row, [&](int index) { return other(index) < name; },
        [&](int index) { return name < other(index); });
}
