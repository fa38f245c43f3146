#include "tree/completermodel.h"

#include "tree/completerrow.h"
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

namespace {

// Returns `added` sorted by name, and among equal names the row added last
// first. The rows come category by category, each in the order of its
// names: a few sorted runs, merged here instead of sorted whole.
QList<QStandardItem *> sortedByName(const QList<QStandardItem *> &added)
{
    struct Named
    {
        QString name;
        QStandardItem *row;
        int added;
    };
    std::vector<Named> named;
    named.reserve(size_t(added.size()));
    for (int index = 0; index < added.size(); ++index)
        named.push_back({CompleterRow::textOf(added[index]), added[index], index});
    // No two rows are equal in this order, so any merge keeps it.
    const auto before = [](const Named &left, const Named &right) {
        const int order = left.name.compare(right.name);
        return order < 0 || (order == 0 && left.added > right.added);
    };
    std::vector<size_t> runStarts{0};
    for (size_t index = 1; index < named.size(); ++index) {
        if (before(named[index], named[index - 1]))
            runStarts.push_back(index);
    }
    runStarts.push_back(named.size());
    while (runStarts.size() > 2) {
        std::vector<size_t> merged;
        size_t run = 0;
        for (; run + 2 < runStarts.size(); run += 2) {
            std::inplace_merge(named.begin() + long(runStarts[run]), named.begin() + long(runStarts[run + 1]),
                               named.begin() + long(runStarts[run + 2]), before);
            merged.push_back(runStarts[run]);
        }
        if (run + 1 < runStarts.size())
            merged.push_back(runStarts[run]);
        merged.push_back(named.size());
        runStarts = std::move(merged);
    }
    QList<QStandardItem *> rows;
    rows.reserve(int(named.size()));
    for (const Named &entry : named)
        rows.append(entry.row);
    return rows;
}

} // namespace

void CompleterModel::endBuild()
{
    building = false;
    // Rows already here take part in one sort of them all, each held row in
    // front of the one added before it; without any, the held rows alone are
    // put in order and appended.
    if (rowCount() == 0) {
        invisibleRootItem()->appendRows(sortedByName(held));
        sorted = true;
    } else {
        QList<QStandardItem *> latestFirst;
        latestFirst.reserve(held.size());
        for (auto row = held.crbegin(); row != held.crend(); ++row)
            latestFirst.append(*row);
        invisibleRootItem()->insertRows(0, latestFirst);
        sort(0);
    }
    held.clear();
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
