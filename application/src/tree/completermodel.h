// CompleterModel: the model of the name completer, one row per object item
// with its name and icon. Its rows stand in the order that sorting the model
// on column 0 gives (QStandardItemModel::sort: names compared case-
// sensitively, code unit by code unit; a stable sort, so rows with equal
// names keep their order), but a change never sorts them all: an added or
// renamed row goes straight to its place, and the rows of a whole tree are
// held back while it is built and go in with one sort of their names and
// one append. Sorting all rows is slow with many objects, and it leaves
// every row's memory of its own position stale: emptying the model (when the
// directory closes) then searches for each row, in time quadratic in the
// number of rows.
//
// Invariant: outside a build the rows are in sorted order, unless rows went
// in front unsorted (`addRow` with `bulk` outside a build); the next row
// added without `bulk` or renamed then sorts them all.
// The rows change only through this class and removeRows, which keeps the order.
#pragma once

#include <QList>
#include <QStandardItemModel>

class QCompleter;

class CompleterModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit CompleterModel(QObject *parent);

    // Returns the model of `completer`, or null when it is not a CompleterModel.
    static CompleterModel *of(const QCompleter *completer);

    // Takes `row`, a row of no model. During a build it is held back until
    // `endBuild`. Otherwise, with `bulk` it goes in front (row 0) and the
    // rows are not sorted; without, it goes where sorting would put it after
    // putting it in front: before the rows of the same name.
    void addRow(QStandardItem *row, bool bulk);
    // Moves `row`, a row of this model whose name has just changed, to where
    // sorting the model puts it.
    void placeRenamed(QStandardItem *row);

    // From `beginBuild` to `endBuild` added rows are held back; `endBuild`
    // puts them where adding each in front and then sorting once would.
    void beginBuild();
    void endBuild();

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Returns the row that sorting gives a row named `name` standing at
    // `row` among the rows other than `skip` (-1: none).
    int sortedRow(const QString &name, int row, int skip) const;

    QList<QStandardItem *> held;
    bool building = false;
    bool sorted = true;
};
