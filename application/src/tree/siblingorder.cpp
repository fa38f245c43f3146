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

void sortChildrenInOrder(QTreeWidgetItem *parent)
{
    QList<QTreeWidgetItem *> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem *left, const QTreeWidgetItem *right) { return *left < *right; });
    parent->addChildren(children);
}

void sortChildrenByLabel(QTreeWidgetItem *parent, const QCollator &collator)
{
    struct Labelled
    {
        QTreeWidgetItem *item;
        bool empty;
        QCollatorSortKey key;
    };
    std::vector<Labelled> children;
    children.reserve(size_t(parent->childCount()));
    for (QTreeWidgetItem *child : parent->takeChildren()) {
        const QString label = child->text(0);
        children.push_back({child, label.isEmpty(), collator.sortKey(label)});
    }
    // The collator puts an empty label first without asking its keys.
    std::stable_sort(children.begin(), children.end(), [](const Labelled &left, const Labelled &right) {
        if (left.empty || right.empty)
            return left.empty && !right.empty;
        return left.key.compare(right.key) < 0;
    });
    QList<QTreeWidgetItem *> sorted;
    sorted.reserve(int(children.size()));
    for (const Labelled &child : children)
        sorted.append(child.item);
    parent->addChildren(sorted);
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
