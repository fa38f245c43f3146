// HistRootItem: the root "Historical Comments", holding one group per type in the
// order of the type's values, also for types without objects.
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

class HistRootItem : public BaseItem, public ParentItem
{
public:
    HistRootItem(EditorContext *context, QTreeWidgetItem *parent);

    // The groups carry the menus: the root has none.
    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};
