// TextRootItem: the root "Texts", holding one book per text-book key of the
// store, ordered by book number.
#pragma once

#include "tree/baseitem.h"
#include "tree/parentitem.h"

class TextRootItem : public BaseItem, public ParentItem
{
public:
    // Fills itself from the store; a failure is reported in a message box.
    TextRootItem(EditorContext *context, QTreeWidgetItem *parent);

    void contextMenu(const QPoint &globalPos) override;
    void createChild() override;
};
