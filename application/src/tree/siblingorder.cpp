#include "tree/siblingorder.h"

#include "inorderpipeline.h"
#include "tree/stableplace.h"

#include <QCollator>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <mutex>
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

// Below this many labels one thread makes the keys: starting threads and
// their collators would cost more than it saves.
const int parallelKeysFrom = 2048;
const int labelsPerTask = 512;

// Lends collators with the settings of `original`, each to one thread at a
// time: a collator may serve many threads, but not at once. The original is
// lent first; twins are made as more threads ask at the same time.
class CollatorLender
{
public:
    explicit CollatorLender(const QCollator &original) : original(original) { idle.push_back(&original); }

    const QCollator *borrow()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (idle.empty()) {
            auto twin = std::make_unique<QCollator>(original.locale());
            twin->setCaseSensitivity(original.caseSensitivity());
            twin->setNumericMode(original.numericMode());
            twin->setIgnorePunctuation(original.ignorePunctuation());
            idle.push_back(twin.get());
            twins.push_back(std::move(twin));
        }
        const QCollator *lent = idle.back();
        idle.pop_back();
        return lent;
    }

    void giveBack(const QCollator *collator)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(collator);
    }

private:
    const QCollator &original;
    std::mutex mutex;
    std::vector<const QCollator *> idle;
    std::vector<std::unique_ptr<QCollator>> twins;
};

// Returns the collation keys of `labels` in `collator`, in their order.
// Many labels are shared out among threads, each with a collator of its own.
std::vector<QCollatorSortKey> sortKeys(const QStringList &labels, const QCollator &collator)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(labels.size()));
    if (labels.size() < parallelKeysFrom) {
        for (const QString &label : labels)
            keys.push_back(collator.sortKey(label));
        return keys;
    }
    const size_t tasks = size_t((labels.size() + labelsPerTask - 1) / labelsPerTask);
    std::vector<std::vector<QCollatorSortKey>> taskKeys(tasks);
    CollatorLender lender(collator);
    InOrderPipeline::run(
        tasks, InOrderPipeline::defaultWorkers(), tasks,
        [&](size_t task) {
            const QCollator *own = lender.borrow();
            const auto giveBack = qScopeGuard([&] { lender.giveBack(own); });
            const int end = std::min(labels.size(), int(task + 1) * labelsPerTask);
            for (int index = int(task) * labelsPerTask; index < end; ++index)
                taskKeys[task].push_back(own->sortKey(labels[index]));
        },
        [&](size_t task) {
            for (QCollatorSortKey &key : taskKeys[task])
                keys.push_back(std::move(key));
            taskKeys[task].clear();
        });
    return keys;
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
    QStringList labels;
    labels.reserve(items.size());
    for (const QTreeWidgetItem *item : qAsConst(items))
        labels.append(item->text(0));
    std::vector<QCollatorSortKey> keys = sortKeys(labels, collator);
    std::vector<Labelled> labelled;
    labelled.reserve(keys.size());
    for (int index = 0; index < items.size(); ++index)
        labelled.push_back({items[index], labels[index].isEmpty(), std::move(keys[size_t(index)])});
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
