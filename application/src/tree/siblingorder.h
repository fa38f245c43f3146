// The order of the children in the tree. A builder sorts its children once
// after its walk, before they join it, in the order QTreeWidgetItem::
// sortChildren gives (a stable sort by the items' own operator<). Objects are ordered by their labels through
// the collator, and sorting them by collation keys, made once per label, is
// much faster than comparing the labels anew at every step of the sort.
// After the build an added or renamed item moves straight to the place that
// sorting them again would give it. A builder whose walk failed keeps its
// children in key order, unsorted, until the first added or renamed item
// sorts them all.
#pragma once

#include <QList>

class QCollator;
class QTreeWidgetItem;

// Sorts `items` as sortChildren on column 0 ascending sorts children.
void sortInOrder(QList<QTreeWidgetItem *> &items);

// The same for items ordered by BaseItem::operator<, by their labels'
// collation keys in `collator` (the context's).
void sortByLabel(QList<QTreeWidgetItem *> &items, const QCollator &collator);

// Notes that the children of `parent` are not in sorted order.
void markChildrenUnsorted(QTreeWidgetItem *parent);

// Moves `item`, just appended to its parent or just relabelled, to where
// sorting its parent's children puts it, or sorts them all when they are
// marked unsorted. The item stays current, selected or hidden as it was, and
// the tree reports no change of its current item or selection meanwhile.
void placeAmongSiblings(QTreeWidgetItem *item);
