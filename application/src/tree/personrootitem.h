// PersonRootItem: the root "Persons", holding every person of the store,
// ordered by name.
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

class PersonRootItem : public BaseItem, public ParentItem
{
public:
    // Fills itself from the store; a failure is reported in a message box.
    PersonRootItem(EditorContext *context, QTreeWidgetItem *parent);

    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};
