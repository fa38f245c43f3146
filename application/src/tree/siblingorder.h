// The order of the objects under a root or group. A builder sorts its
// children once after its walk (QTreeWidgetItem::sortChildren, by the items'
// own operator<); after that an added or renamed item moves straight to the
// place that sorting them again would give it, since sorting every sibling
// takes a collator comparison per step of a merge sort over all of them. A
// builder whose walk failed keeps its children in key order, unsorted, until
// the first added or renamed item sorts them all.
#pragma once

class QTreeWidgetItem;

// Notes that the children of `parent` are not in sorted order.
void markChildrenUnsorted(QTreeWidgetItem *parent);

// Moves `item`, just appended to its parent or just relabelled, to where
// sorting its parent's children puts it, or sorts them all when they are
// marked unsorted. The item stays current, selected or hidden as it was, and
// the tree reports no change of its current item or selection meanwhile.
void placeAmongSiblings(QTreeWidgetItem *item);
