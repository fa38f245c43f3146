/*
 * Walks a subtree depth first, moving between an item's parent, data and tree sides by
 * cross-casts.
 */
#include "tree/parentitem.h"

#include "tree/baseitem.h"
#include "tree/dataitem.h"

ParentItem::ParentItem(EditorContext *, QTreeWidgetItem *)
{
}

void ParentItem::dump()
{
    // REQUIRES: the object is also a BaseItem, which holds the children.
    auto *self = dynamic_cast<BaseItem *>(this);
    self->dump();
    for (int index = 0; index < self->childCount(); ++index) {
        QTreeWidgetItem *child = self->child(index);
        if (auto *parent = dynamic_cast<ParentItem *>(child))
            parent->dump();
        if (auto *data = dynamic_cast<DataItem *>(child))
            data->dump();
    }
}
