// LocationRootItem: the root "Locations", holding one group per type in the
// order of the type's values, also for types without objects.
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

class LocationRootItem : public BaseItem, public ParentItem
{
public:
    LocationRootItem(EditorContext *context, QTreeWidgetItem *parent);

    // The groups carry the menus: the root has none.
    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};
