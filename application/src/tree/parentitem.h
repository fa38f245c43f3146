// ParentItem: the second base of every item that can hold children (roots,
// groups, books, letters): it asks for and creates one child, and dumps its
// subtree. It is never deleted through this base.
#pragma once

struct EditorContext;
class QTreeWidgetItem;

class ParentItem
{
public:
    ParentItem(EditorContext *context, QTreeWidgetItem *parent);

    // Asks the user for one child and creates it.
    virtual void createChild() = 0;
    // Dumps this item's label, then each child in order: a parent's subtree,
    // a data item's key.
    void dump();

protected:
    ~ParentItem() = default;
};
