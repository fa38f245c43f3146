#include "tree/siblingorder.h"

#include "tree/stableplace.h"

#include <QCollator>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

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

void sortInOrder(QList<QTreeWidgetItem *> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const QTreeWidgetItem *left, const QTreeWidgetItem *right) { return *left < *right; });
}

void sortByLabel(QList<QTreeWidgetItem *> &items, const QCollator &collator)
{
    struct Labelled
    {
        QTreeWidgetItem *item;
        bool empty;
        QCollatorSortKey key;
    };
    std::vector<Labelled> labelled;
    labelled.reserve(size_t(items.size()));
    for (QTreeWidgetItem *item : qAsConst(items)) {
        const QString label = item->text(0);
        labelled.push_back({item, label.isEmpty(), collator.sortKey(label)});
    }
    // The collator puts an empty label first without asking its keys.
    std::stable_sort(labelled.begin(), labelled.end(), [](const Labelled &left, const Labelled &right) {
        if (left.empty || right.empty)
            return left.empty && !right.empty;
        return left.key.compare(right.key) < 0;
    });
    for (size_t index = 0; index < labelled.size(); ++index)
        items[int(index)] = labelled[index].item;
}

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
