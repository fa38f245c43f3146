// BaseItem: every item of the object tree. It knows the editing context of
// its directory, shows its own context menu and orders itself among its
// siblings by label through the context's collator (numbers as numbers,
// case ignored). Items are created with `new` and a parent, which owns them.
//
// REQUIRES: the context outlives the item.
#pragma once

#include <QTreeWidgetItem>

struct EditorContext;
class QPoint;

class BaseItem : public QTreeWidgetItem
{
public:
    // Appends the item to the end of `parent`'s children.
    BaseItem(EditorContext *context, QTreeWidgetItem *parent);

    bool operator<(const QTreeWidgetItem &other) const override;
    // Shows the item's menu at `globalPos` and carries out the chosen entry.
    virtual void contextMenu(const QPoint &globalPos) = 0;
    // Writes the label through the message log at info level, then flushes
    // the standard streams.
    void dump();

    EditorContext *const context;
};
