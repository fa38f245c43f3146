// PhilRootItem: the root "Philological Comments", holding every philological comment of the store,
// ordered by name.
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

class PhilRootItem : public BaseItem, public ParentItem
{
public:
    // Fills itself from the store; a failure is reported in a message box.
    PhilRootItem(EditorContext *context, QTreeWidgetItem *parent);

    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};
