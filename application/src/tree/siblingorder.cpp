#include "siblingorder.h"

#include "stableplace.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

// Set on a parent whose children are not sorted; absent otherwise.
const int unsortedChildrenRole = Qt::UserRole + 1;

// Moves the child at `from` to `to`. Taking an item out of the tree drops it
// from the selection, and when it is current, the view makes its neighbour
// current and selects it: the current item and the selection come back.
void moveChild(QTreeWidgetItem *parent, int from, int to)
{
    QTreeWidget *tree = parent->treeWidget();
    if (!tree) {
        parent->insertChild(to, parent->takeChild(from));
        return;
    }
    const QSignalBlocker quiet(tree);
    QTreeWidgetItem *current = tree->currentItem();
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    parent->insertChild(to, parent->takeChild(from));
    tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    tree->clearSelection();
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
}

} // namespace

void markChildrenUnsorted(QTreeWidgetItem *parent)
{
    parent->setData(0, unsortedChildrenRole, true);
}

void placeAmongSiblings(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return;
    if (parent->data(0, unsortedChildrenRole).toBool()) {
        parent->setData(0, unsortedChildrenRole, QVariant());
        parent->sortChildren(0, Qt::AscendingOrder);
        return;
    }
    const int from = parent->indexOfChild(item);
    const auto other = [parent, from](int index) { return parent->child(index < from ? index : index + 1); };
    const int to = stablePlace(
        parent->childCount() - 1, from, [&](int index) { return *other(index) < *item; },
        [&](int index) { return *item < *other(index); });
    if (to != from)
        moveChild(parent, from, to);
}
